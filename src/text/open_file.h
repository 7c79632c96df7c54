#pragma once

#include <cstdio>
#include <filesystem>

namespace quav {

// fopen by the path's own name (on Windows the wide one, so that any user's
// folder opens, not only names the narrow code page can hold), keeping the
// file out of any program this one starts. `mode` is fopen's ("rb", "wb").
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

// The system's rule for links in shared folders, kept for every file this
// program creates or empties, whatever the system is set to: a final link in
// a folder that anyone may write to and that keeps others' files (sticky, as
// /tmp) is followed only when it belongs to the caller or to the folder's
// owner. False, with errno EACCES, for a link that must not be followed.
bool MayFollowFinalLink(const std::filesystem::path& path);

// Why such a link was not followed, for a message after the path.
inline constexpr const char* kSharedLinkRefused =
    "a link in a shared folder that belongs to another user is not followed";

// fopen(path, "wb") under that rule, never following a link that appears
// after the check.
std::FILE* CreateFileForWriting(const std::filesystem::path& path);

}  // namespace quav
