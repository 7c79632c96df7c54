#include <algorithm>
#include <cstdio>
#include <optional>

#include "fonts/code_page.h"
#include "fonts/font_list.h"

namespace quav {
namespace {

// Decodes one UTF-8 sequence at `pos`; nullopt when the bytes there are not
// well-formed UTF-8 (overlong forms and surrogates included).
std::optional<char32_t> DecodeAt(const std::string& text, std::size_t pos, std::size_t& length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    char32_t cp;
    char32_t min;
    if (lead < 0x80) {
        length = 1;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (pos + length > text.size())
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return cp;
}

std::string CodePointText(char32_t cp)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

// The name as a message can show it: control characters written as \xNN.
std::string Printable(const std::string& name)
{
    std::string shown;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

// iconv's "//TRANSLIT" would send "?" for a character the code page lacks
// and "//IGNORE" would drop it; a name reaches the printer as it is or not at
// all, so only the plain code page before such a suffix counts. Where every
// character fits, the bytes are the same either way.
std::string PlainCodePage(const std::string& setting)
{
    return setting.substr(0, setting.find("//"));
}

}  // namespace

EncodedFontName EncodeFontName(const std::string& utf8Name, const std::string& codePage)
{
    EncodedFontName result;
    const std::string quoted = "The font name \"" + Printable(utf8Name) + "\"";
    for (std::size_t pos = 0; pos < utf8Name.size();) {
        std::size_t length = 1;
        const auto cp = DecodeAt(utf8Name, pos, length);
        if (!cp) {
            result.error = quoted + " is not valid UTF-8 text (byte " + std::to_string(pos) + ").";
            return result;
        }
        // The printer ends a command line at a control character, so the rest
        // of the name and the file would be read as commands.
        if (*cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) {
            result.error =
                quoted + " holds the control character " + CodePointText(*cp) + " and cannot be sent to the printer.";
            return result;
        }
        pos += length;
    }

    const std::string plain = PlainCodePage(codePage);
    CodePageText converted = plain.empty() ? CodePageText{{}, "unknown", 0} : ConvertUtf8ToCodePage(utf8Name, plain);
    if (converted.failure == "unknown") {
        result.error = "The code page \"" + codePage +
                       "\" set as font_name_encoding is not known on this system, so the font name \"" + utf8Name +
                       "\" cannot be converted.";
        return result;
    }
    if (!converted.failure.empty()) {
        std::size_t length = 1;
        const std::size_t at = std::min(converted.failedAt, utf8Name.size() - 1);
        const auto cp = DecodeAt(utf8Name, at, length);
        const std::string character =
            cp ? "\"" + utf8Name.substr(at, length) + "\" (" + CodePointText(*cp) + ")" : "a character";
        result.error = quoted + " holds " + character + ", which the printer's code page " + plain + " cannot hold.";
        return result;
    }
    result.encoded = std::move(converted.bytes);
    return result;
}

}  // namespace quav
