#pragma once

#include <filesystem>

namespace quav {

// What a font file holds, told by its first four bytes rather than its name:
// a collection or a CFF-flavoured font may carry any extension.
enum class FontFileKind { TrueType, Cff, Collection, Other };

FontFileKind SniffFontFile(const std::filesystem::path& path);

}  // namespace quav
