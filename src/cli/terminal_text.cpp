#include "cli/terminal_text.h"

#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

namespace quav::cli {
namespace {

struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

// The UTF-8 sequence at `at`; nullopt for a byte that does not start a
// well-formed one (overlong forms and surrogates included).
std::optional<Decoded> DecodeAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return Decoded{lead, 1};
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, lowest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size())
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return Decoded{cp, length};
}

bool IsControl(char32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

bool InRanges(char32_t cp, const std::pair<char32_t, char32_t>* ranges, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (cp >= ranges[i].first && cp <= ranges[i].second)
            return true;
    return false;
}

// Combining marks and zero-width characters that a terminal draws on the
// character before them (the common blocks, not every Unicode mark).
constexpr std::pair<char32_t, char32_t> kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E},
    {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
};

// East Asian wide and fullwidth characters, which take two columns.
constexpr std::pair<char32_t, char32_t> kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

}  // namespace

std::string EscapeControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out](unsigned char c) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        out += escaped;
    };
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = DecodeAt(text, at);
        if (!decoded) {
            escape(static_cast<unsigned char>(text[at++]));
            continue;
        }
        for (std::size_t i = 0; i < decoded->length; ++i) {
            if (IsControl(decoded->codePoint))
                escape(static_cast<unsigned char>(text[at + i]));
            else
                out += text[at + i];
        }
        at += decoded->length;
    }
    return out;
}

std::string EscapeLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        out += EscapeControls(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}

std::size_t DisplayWidth(std::string_view text)
{
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = DecodeAt(text, at);
        if (!decoded) {
            width += 4;  // shown as \xNN
            ++at;
            continue;
        }
        const char32_t cp = decoded->codePoint;
        if (IsControl(cp))
            width += 4 * decoded->length;
        else if (InRanges(cp, kZeroWidth, std::size(kZeroWidth)))
            ;
        else if (InRanges(cp, kWide, std::size(kWide)))
            width += 2;
        else
            width += 1;
        at += decoded->length;
    }
    return width;
}

std::string Column(std::string_view text, std::size_t width)
{
    std::string cell = EscapeControls(text);
    const std::size_t shown = DisplayWidth(cell);
    cell.append(width > shown ? width - shown : 0, ' ');
    return cell + "  ";
}

}  // namespace quav::cli
