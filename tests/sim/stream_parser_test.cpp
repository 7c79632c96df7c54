/*
 * Checks how a byte stream sent to the printer is split into items: firmware, fonts, short
 * commands and raw data. Streams made with the shared builders go through Parse, which feeds a
 * StreamParser in pieces and then finishes it, and Summary turns each reported Item into a short
 * text. Every Case in the table runs through two parameterized tests, one comparing those texts
 * and one comparing the items across piece sizes. Two plain tests cover the counters that the
 * texts leave out and the reuse of a parser after Finish.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "stream_builders.h"
#include "stream_parser.h"

namespace quav::sim {
namespace {

using test::DlFirmwareStream;
using test::FirmwareStream;
using test::FontStream;
using test::Image;
using test::ImageCrc;

// `chunk` must be above zero, or the loop would never advance. Callers that want a single Feed
// pass the stream's size plus one, which stays valid even for an empty stream.
std::vector<Item> Parse(const std::string& stream, std::size_t chunk)
{
    std::vector<Item> items;
    // The callback holds `items` by reference, so the vector is declared first and outlives the
    // parser.
    StreamParser parser([&items](const Item& item) { items.push_back(item); });
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    // The last piece is clipped to what is left: 20 bytes in chunks of 7 go in as 7, 7 and 6.
    for (std::size_t at = 0; at < stream.size(); at += chunk)
        parser.Feed(std::span<const std::uint8_t>(bytes + at, std::min(chunk, stream.size() - at)));
    // Only the end of the stream settles a cut command or trailing raw data, so the items are
    // complete only after this call.
    parser.Finish();
    return items;
}

// Pads to four digits, so a CRC of 0x004B reads "004B"; the buffer has room for those and the
// terminating NUL.
std::string Hex4(std::uint16_t value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", value);
    return buf;
}

// One item in a few words: kind, letter and name, size, the CRC received,
// and the verdict.
std::string Summary(const Item& item)
{
    std::string s = KindName(item.kind);
    if (item.kind == ItemKind::Font)
        s += std::string(" ") + item.letter + " '" + item.name + "'";
    if (item.kind == ItemKind::Raw || item.HasPayload())
        s += " " + std::to_string(item.size);
    // Shows the CRC that came over the wire, not the computed one. A stream cut inside the image
    // or the CRC has none, hence "firmware 70000 truncated".
    if (item.crcReceived)
        s += " " + Hex4(item.crc);
    // Raw data has no verdict; its text ends with the size.
    if (item.kind == ItemKind::Raw)
        return s;
    if (item.Ok())
        s += " ok";
    if (item.crcReceived && !item.CrcOk())
        s += " crc-wrong";
    // A cut trailer is told as truncated alone; trailer-wrong is kept for streams that went on
    // with other bytes.
    if (item.crcReceived && !item.truncated && !item.trailerOk)
        s += " trailer-wrong";
    if (item.truncated)
        s += " truncated";
    // Only the presence of an error is shown, so the table does not depend on its wording.
    if (!item.error.empty())
        s += " error";
    return s;
}

// `name` becomes part of the gtest test name, so it must be unique and made of letters and digits.
// `expected` holds one Summary text per item, in stream order.
struct Case {
    std::string name;
    std::string stream;
    std::vector<std::string> expected;
};

// A case prints as its name: the test list then names every test the same way
// on every run, where gtest's default would print the bytes of its pointers.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Drops the last `tail` bytes. `tail` must not exceed the size: the subtraction would wrap and the
// text would come back uncut.
std::string Without(std::string text, std::size_t tail)
{
    return text.substr(0, text.size() - tail);
}

std::vector<Case> Cases()
{
    // Larger than 65535, so a size kept in 16 bits would show, and its opening bytes imitate
    // commands that must stay part of the image.
    const std::string big = Image(70000);
    const std::string bigCrc = Hex4(ImageCrc(big));
    const std::string font(1300, '\x7E');
    std::string badTrailer = CountUpTrailer();
    // Spoils only the last of the 128 trailer bytes; the parser is expected to give that one byte
    // back as "raw 1".
    badTrailer[127] = 0;
    // Exactly the size limit, and all CR, so the image itself looks like the line ends that come
    // before a command.
    const std::string dlMax(131072, '\r');
    const std::string dlOver(131073, 'x');
    // The cuts count back from the end, where a firmware stream has 2 CRC bytes and 128 trailer
    // bytes: 130 + 50000 leaves 20000 of the 70000 image bytes. Raw sizes follow from the
    // leftovers: without its two CR, a firmware of 3 bytes leaves 3 + 2 + 128 = 133. An unfinished
    // command counts as truncated only where an item starts; after raw bytes it stays raw, so
    // "bin~O\r\nKORVA" is 12 raw bytes.
    return {
        {"FirmwareCheckValue", FirmwareStream("123456789"), {"firmware 9 374B ok"}},
        {"FirmwareEmpty", FirmwareStream(""), {"firmware 0 FFFF ok"}},
        {"FirmwareImageOfCommandLookalikes", FirmwareStream(big), {"firmware 70000 " + bigCrc + " ok"}},
        {"DlFirmware", DlFirmwareStream("abc"), {"dl-firmware 3 4957 ok"}},
        {"DlFirmwareAtLimit", DlFirmwareStream(dlMax), {"dl-firmware 131072 " + Hex4(ImageCrc(dlMax)) + " ok"}},
        {"DlFirmwareOverLimit", DlFirmwareStream(dlOver), {"dl-firmware 131073 " + Hex4(ImageCrc(dlOver)) + " error"}},
        {"FontNameWithCommas",
         FontStream('E', "Arial, Bold (TrueType)", font),
         {"font E 'Arial, Bold (TrueType)' 1300 ok"}},
        {"FontWithoutLetterChosen", FontStream('@', "X (TrueType)", ""), {"font @ 'X (TrueType)' 0 ok"}},
        {"Init", InitializePrinterCommand(), {"init ok"}},
        {"ChangeMode", ChangeModeCommand(), {"change-mode ok"}},
        {"RawKeepsInnerLineEnds", "\r\nhello\r\nworld", {"raw 12"}},
        {"RawEndingInLineEnds", InitializePrinterCommand() + "bin\r\n", {"init ok", "raw 5"}},
        {"RawBeforeCommand", "junk" + FirmwareStream("abc"), {"raw 4", "firmware 3 4957 ok"}},
        {"NearMissesAreRaw", "~O\r\nKORVA_FW_MARK_STRING;^defaul~" + ChangeModeCommand(), {"raw 33", "change-mode ok"}},
        {"EveryKindInTurn",
         FirmwareStream("123456789") + FontStream('A', "F", "\r\n") + InitializePrinterCommand() + ChangeModeCommand() +
             DlFirmwareStream("abc") + "\x01\x02",
         {"firmware 9 374B ok", "font A 'F' 2 ok", "init ok", "change-mode ok", "dl-firmware 3 4957 ok", "raw 2"}},
        {"CrcWrong", FirmwareStream("123456789", 0x0001), {"firmware 9 374A crc-wrong"}},
        {"TrailerWrong", FirmwareStream("123456789", 0, badTrailer), {"firmware 9 374B trailer-wrong", "raw 1"}},
        {"TrailerMissingSparesNextCommand",
         FirmwareStream("123456789", 0, "") + InitializePrinterCommand(),
         {"firmware 9 374B trailer-wrong", "init ok"}},
        {"FirmwareTruncatedInImage", Without(FirmwareStream(big), 130 + 50000), {"firmware 70000 truncated"}},
        {"FirmwareTruncatedInTrailer", Without(FirmwareStream("abc"), 1), {"firmware 3 4957 truncated"}},
        {"FirmwareTruncatedInCommand",
         std::string(20, '\r') + "~O\r\nKORVA_FW_MARK_STRING,\r\nD0,1",
         {"firmware 1 truncated error"}},
        {"FontTruncated", Without(FontStream('B', "F", font), 1), {"font B 'F' 1300 truncated"}},
        {"FirmwareWithoutItsTwoCR",
         std::string(20, '\r') + FirmwareMarkCommand(3) + "abc" + test::CrcBytes(ImageCrc("abc")) + CountUpTrailer(),
         {"firmware 3 error", "raw 133"}},
        {"FontWithoutSize",
         "\r\n~H,TTF,ENoSize\r" + InitializePrinterCommand(),
         {"font E 'NoSize' 0 error", "init ok"}},
        // Cut before the command line was whole: not raw data, however short.
        {"CutInsideTheFirmwareMark", "\r\r\r~O\r\nKORVA_FW", {"firmware 0 truncated error"}},
        {"CutAfterThirtyBytesOfAFirmware", FirmwareStream("abc").substr(0, 30), {"firmware 0 truncated error"}},
        {"CutBeforeTheCommandsPartWays", "~~INTERNALCOMMAND", {"command truncated error"}},
        {"CutAfterAnItem",
         InitializePrinterCommand() + "~~INTERNALCOMMANDC",
         {"init ok", "change-mode truncated error"}},
        {"CutInTheLineEndsBeforeACommand", std::string(25, '\r'), {"command truncated error"}},
        {"CutBeforeTheImage", Without(FirmwareStream("abc"), 3 + 2 + 128), {"firmware 3 truncated"}},
        {"CutInTheCrc", Without(FirmwareStream("abc"), 1 + 128), {"firmware 3 truncated"}},
        {"CutBeforeTheFontData", Without(FontStream('B', "F", "xy"), 2), {"font B 'F' 2 truncated"}},
        // Raw data may end in what looks like a command's start.
        {"RawEndingLikeACommand", "bin~O\r\nKORVA", {"raw 12"}},
        {"RawEndingInACaret", "data^", {"raw 5"}},
        // The printer ends a command line at a control character.
        {"FontLetterIsAControlCharacter",
         FontStream('\x1B', "F", "xy"),
         {"font \x1B 'F' 0 error", "raw 2"}},
        {"FontNameHoldsANul",
         FontStream('E', std::string("Sans\0Bold", 9), "xy"),
         {"font E 'Sans" + std::string(1, '\0') + "Bold' 0 error", "raw 2"}},
        {"FontNameHoldsAnEscape", FontStream('E', "\x1B]0;x\x07", ""), {"font E '\x1B]0;x\x07' 0 error"}},
    };
}

class StreamParserTest : public testing::TestWithParam<Case> {};

TEST_P(StreamParserTest, ReportsTheItems)
{
    std::vector<std::string> got;
    // One more than the size puts the whole stream into a single Feed.
    for (const Item& item : Parse(GetParam().stream, GetParam().stream.size() + 1))
        got.push_back(Summary(item));
    EXPECT_EQ(got, GetParam().expected);
}

// The live printer gets its bytes in whatever pieces the terminal hands over.
TEST_P(StreamParserTest, ChunkingChangesNothing)
{
    const std::vector<Item> whole = Parse(GetParam().stream, GetParam().stream.size() + 1);
    // Compares whole items, not their summaries, so a difference in a field that Summary omits
    // also fails. Single bytes put a boundary at every position; sevens mix boundaries inside and
    // between the parts.
    EXPECT_EQ(Parse(GetParam().stream, 1), whole);
    EXPECT_EQ(Parse(GetParam().stream, 7), whole);
}

// Each case runs once per TEST_P above. The lambda names the tests after their case instead of a
// bare index.
INSTANTIATE_TEST_SUITE_P(Streams, StreamParserTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(StreamParser, CountsThePreambleAndWhatArrived)
{
    // Three items in one stream: a whole firmware, an empty DL firmware, and a font that announces
    // 5 bytes but delivers 3.
    const std::vector<Item> items =
        Parse(FirmwareStream("123456789") + DlFirmwareStream("") + Without(FontStream('C', "F", "12345"), 2), 64);
    // Stops here on a wrong count, since the lines below index the vector.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].preamble, 20u);
    EXPECT_EQ(items[0].received, 9u);
    EXPECT_EQ(items[1].preamble, 27u);  // 25 CR, then the command's own CR LF
    // With no image bytes the CRC stays at its start value.
    EXPECT_EQ(items[1].computedCrc, 0xFFFF);
    EXPECT_EQ(items[2].received, 3u);
    EXPECT_TRUE(items[2].truncated);
}

TEST(StreamParser, StartsAfreshAfterFinish)
{
    std::vector<Item> items;
    StreamParser parser([&items](const Item& item) { items.push_back(item); });
    // Ten bytes short leaves the stream inside the trailer, with 118 of its 128 bytes, so the
    // parser is mid-item when Finish comes.
    const std::string partial = Without(FirmwareStream("abc"), 10);
    parser.Feed(std::span(reinterpret_cast<const std::uint8_t*>(partial.data()), partial.size()));
    parser.Finish();
    const std::string init = InitializePrinterCommand();
    // Had the first Finish left any state behind, these bytes would be taken for the rest of the
    // trailer instead of a new command.
    parser.Feed(std::span(reinterpret_cast<const std::uint8_t*>(init.data()), init.size()));
    parser.Finish();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].truncated);
    EXPECT_EQ(Summary(items[1]), "init ok");
}

}  // namespace
}  // namespace quav::sim
