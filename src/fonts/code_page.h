#pragma once

#include <string>

namespace quav {

struct CodePageText {
    std::string bytes;
    // Empty on success. Otherwise the reason: "unknown" when the system has no
    // such code page, "unmappable" when a character has no place in it.
    std::string failure;
    std::size_t failedAt = 0;  // byte offset in the input of the character that failed
};

// Converts valid UTF-8 text into the named code page ("WINDOWS-1252"), with no
// substitutes: a character the code page cannot hold fails the conversion.
CodePageText ConvertUtf8ToCodePage(const std::string& utf8, const std::string& codePage);

}  // namespace quav
