#pragma once

#include <cstdint>
#include <string>

#include "checksum/sha256.h"

namespace quav {

// The content a file must have when it is sent: its size and SHA-256, as a job
// checked them before anything went out. A file that differs by the time it
// is sent stops the send before its last bytes go out.
struct ContentPin {
    std::string file;  // the file's name, for messages
    std::uint64_t size = 0;
    Sha256::Digest digest{};
};

}  // namespace quav
