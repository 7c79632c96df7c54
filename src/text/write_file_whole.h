#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quav {

// Puts `text` at `path` whole or not at all: written to a temporary file in
// the same folder (TemporaryBeside), flushed to disk, then renamed over
// `path`, the folder flushed too. A kill or a full disk leaves the last good
// file in place, never a cut one. Empty when done; otherwise the system's
// text, naming `path` (the file the user chose, even where it was the
// temporary file that failed) or its folder, and no temporary file is left.
std::string WriteFileWhole(const std::filesystem::path& path, std::string_view text);

// ".NAME.tmp-PID" beside NAME: plainly NAME's, and this process's.
std::filesystem::path TemporaryBeside(const std::filesystem::path& path);

}  // namespace quav
