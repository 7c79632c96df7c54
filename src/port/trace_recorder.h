#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "port/wire_observer.h"

namespace quav {

// Writes one line per port write ("write N HEX") and per deliberate pause
// ("pause MS"), in the order they happen.
class TraceRecorder : public WireObserver {
public:
    // Opens the file for writing; check ok() before use.
    explicit TraceRecorder(const std::filesystem::path& path);
    ~TraceRecorder() override;
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    bool ok() const { return file_ != nullptr && !failed_; }
    const std::string& error() const { return error_; }
    // Flushes and closes; false if anything could not be written.
    bool Finish();

    void OnWrite(const unsigned char* data, std::size_t count) override;
    void OnPause(int milliseconds) override;

private:
    void Fail();

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::string error_;
};

}  // namespace quav
