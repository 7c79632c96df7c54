#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace quav::window {

// Which code word a character completed.
enum class CodeWord { DlFirmware, ChangeMode, BinaryFile };

// The characters typed on "Download Firmware", checked against the three code
// words after each one. Control characters count like any other, a 21st
// character empties the buffer with the rest, and a word counts only when it
// is the whole buffer, compared case-sensitively.
class CodeWordBuffer {
public:
    static constexpr std::size_t kLimit = 20;

    explicit CodeWordBuffer(CodeWords words);

    // One character, as a code point.
    std::optional<CodeWord> Type(char32_t character);

    const std::u32string& Typed() const { return typed_; }

private:
    std::u32string dlFirmware_;
    std::u32string changeMode_;
    std::u32string binaryFile_;
    std::u32string typed_;
};

// Code points of UTF-8 text; a byte that starts no valid sequence stands for
// itself, so nothing typed is lost.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace quav::window
