#pragma once

#include <cstdio>
#include <filesystem>

namespace quav {

// fopen by the path's own name: on Windows the wide one, so that any user's
// folder opens, not only names the narrow code page can hold.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

}  // namespace quav
