/*
 * Sorts font files by comparing their four-byte opening tag with fixed values in turn, without
 * parsing the tables that follow.
 */
#include "fonts/font_file_kind.h"

#include <cstring>
#include <fstream>

namespace quav {

FontFileKind SniffFontFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    char tag[4] = {};
    // A file that cannot be opened or holds fewer than four bytes fails here and counts as Other.
    if (!file.read(tag, sizeof tag))
        return FontFileKind::Other;
    if (std::memcmp(tag, "\x00\x01\x00\x00", 4) == 0 || std::memcmp(tag, "true", 4) == 0)
        return FontFileKind::TrueType;
    if (std::memcmp(tag, "OTTO", 4) == 0)
        return FontFileKind::Cff;
    if (std::memcmp(tag, "ttcf", 4) == 0)
        return FontFileKind::Collection;
    return FontFileKind::Other;
}

}  // namespace quav
