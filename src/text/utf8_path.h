#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quav {

// Paths cross the program's edges as UTF-8 (arguments, settings, messages),
// whatever the system keeps them in. Building a path from a plain string
// would read it in the system's narrow code page on Windows.
std::string Utf8Path(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view text);

}  // namespace quav
