#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace quav {

// Which version of a file an open handle reads: any write, truncation or
// replacement in place changes at least one of these.
struct FileVersion {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // the system's own units; only compared
    std::int64_t changed = 0;
    bool operator==(const FileVersion&) const = default;
};

// The version of the file behind an open handle; empty when the system
// cannot tell (errno set).
std::optional<FileVersion> ReadFileVersion(std::FILE* file);

// Opens a file to read without waiting for a FIFO's writer: the reads below
// wait, in slices the caller chooses, so that a stop ends them.
std::FILE* OpenInputWithoutWaiting(const std::filesystem::path& path);

// One read of what has arrived, waiting at most `wait` for something to come.
struct InputChunk {
    std::size_t got = 0;
    bool end = false;  // the input has ended
    int error = 0;     // errno of a failed read; 0 otherwise
};
InputChunk ReadAvailable(std::FILE* file, std::uint8_t* buffer, std::size_t count, std::chrono::milliseconds wait);

// A file of our own for input that tells no size, removed when closed.
std::FILE* OpenTemporaryFile();

}  // namespace quav
