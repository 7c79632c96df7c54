/*
 * Turns parsed items into one line of output each, as readable text or as JSON, and keeps the
 * running verdict over them. ItemReporter::Report picks the format and hands the item to TextLine
 * or JsonLine; both recode a font's letter and name from single bytes to UTF-8 first. The text
 * form puts the faults into words through Problems and escapes control characters itself, while
 * the JSON form gives the facts as fields and leaves escaping to the library.
 */
#include "item_report.h"

#include <array>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace quav::sim {

namespace {

// Windows-1252 0x80..0x9F; the five unassigned codes keep their C1 code point
// so that no byte is lost.
constexpr std::array<char32_t, 32> kCp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one to three bytes, which is enough because the largest code point passed in is U+2122.
// U+20AC takes the last branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Hex4(std::uint16_t value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", value);
    return buf;
}

// Why an item is malformed, in words; empty when it is well-formed.
std::string Problems(const Item& item)
{
    std::string out;
    auto add = [&out](const std::string& text) {
        if (!out.empty())
            out += ", ";
        out += text;
    };
    if (!item.error.empty())
        add(item.error);
    // The first incomplete part is named, in stream order: payload, CRC, trailer. With 40 of 100
    // bytes received it says "truncated after 40 of 100 bytes". An item with its own error text
    // skips this.
    if (item.truncated && item.error.empty()) {
        if (item.received < item.size)
            add("truncated after " + std::to_string(item.received) + " of " + std::to_string(item.size) + " bytes");
        else if (item.HasCrc() && !item.crcReceived)
            add("truncated before its CRC");
        else
            add("truncated in the trailer after " + std::to_string(item.trailerMatched) + " bytes");
    }
    if (item.HasCrc() && item.crcReceived && !item.CrcOk())
        add("CRC wrong, computed " + Hex4(item.computedCrc));
    // A trailer cut short is not a wrong one, so truncated items are left out here.
    if (item.HasCrc() && item.crcReceived && !item.truncated && !item.trailerOk)
        add("trailer wrong at byte " + std::to_string(item.trailerMatched));
    return out;
}

// Control characters in a name would act on the terminal: written as \xNN.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters, which would break up the UTF-8 sequences.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace

std::string Windows1252ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Outside 0x80..0x9F the byte value is already the code point: 0xE9 is U+00E9, written as
        // C3 A9.
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char32_t{c});
    }
    return out;
}

std::string TextLine(const Item& item)
{
    std::string line = KindName(item.kind);
    if (item.kind == ItemKind::Font) {
        line += ' ';
        line += Escaped(Windows1252ToUtf8(std::string(1, item.letter)));
        line += " \"" + Escaped(Windows1252ToUtf8(item.name)) + "\"";
    }
    if ((item.HasPayload() && !item.lineCut) || item.kind == ItemKind::Raw)
        line += " " + std::to_string(item.size) + " bytes";
    if (item.HasCrc() && item.crcReceived)
        line += " CRC=" + Hex4(item.crc);
    if (item.kind == ItemKind::Raw)
        return line;
    const std::string problems = Problems(item);
    line += problems.empty() ? " ok" : " MALFORMED: " + problems;
    return line;
}

std::string JsonLine(const Item& item)
{
    nlohmann::ordered_json line{{"kind", KindName(item.kind)}, {"size", item.size}};
    if (item.kind != ItemKind::Raw)
        line["preamble"] = item.preamble;
    if (item.kind == ItemKind::Font) {
        line["letter"] = Windows1252ToUtf8(std::string(1, item.letter));
        line["name"] = Windows1252ToUtf8(item.name);
    }
    if (item.HasCrc()) {
        // Without a received CRC the two values are left out, but crc_ok and trailer_ok are still
        // written.
        if (item.crcReceived) {
            line["crc"] = Hex4(item.crc);
            line["crc_computed"] = Hex4(item.computedCrc);
        }
        line["crc_ok"] = item.CrcOk();
        line["trailer_ok"] = item.trailerOk;
    }
    if (item.HasPayload()) {
        line["received"] = item.received;
        line["truncated"] = item.truncated;
    }
    if (!item.error.empty())
        line["error"] = item.error;
    line["ok"] = item.Ok();
    // Indent -1 keeps the object on one line. The replace handler puts U+FFFD for invalid UTF-8,
    // where the default one would throw.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

ItemReporter::ItemReporter(std::ostream& out, bool json, bool flushEachLine, std::uint64_t limit) :
    out_(out), json_(json), flush_(flushEachLine), limit_(limit)
{}

void ItemReporter::Report(const Item& item)
{
    // An item past the limit is neither printed nor judged, so a malformed one there leaves
    // AllOk() as it was.
    if (Done())
        return;
    ++count_;
    if (!item.Ok())
        allOk_ = false;
    const std::string line = json_ ? JsonLine(item) : TextLine(item);
    out_ << line << '\n';
    if (flush_)
        out_.flush();
}

}  // namespace quav::sim
