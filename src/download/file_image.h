#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quav {

// Files this large do not fit the printer's 32-bit signed size field.
inline constexpr std::uintmax_t kLargestSendableFile = 0x7FFFFFFF;

struct FileImage {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty when the file was read; otherwise names it and the reason
    bool ok() const { return error.empty(); }
};

// Reads a whole file to send. Directories, unreadable files and files of
// 2 GiB or more are refused with a message naming the file.
FileImage LoadFileImage(const std::filesystem::path& path);

}  // namespace quav
