#pragma once

#include <cstddef>

namespace quav {

// Sees every write the port object makes, as one call per write.
class WireObserver {
public:
    virtual ~WireObserver() = default;
    virtual void OnWrite(const unsigned char* data, std::size_t count) = 0;
    virtual void OnPause(int milliseconds) = 0;
};

}  // namespace quav
