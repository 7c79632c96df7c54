#pragma once

#include <cstdio>
#include <filesystem>

namespace quav {

// fopen that keeps the file out of any program this one starts, with the
// name in the system's own characters. `mode` is fopen's ("rb", "wb").
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

}  // namespace quav
