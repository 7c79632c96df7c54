/*
 * Checks how a UTF-8 font name becomes the bytes of the printer's code page, and that the result
 * goes into the font command uncut. Two tables drive EncodeFontName: one of names that must
 * convert, one of names or code pages that must be refused with a reason. The last test hands an
 * encoded name on to TrueTypeFontCommand, so the two steps are checked together.
 */
#include <gtest/gtest.h>

#include "commands/printer_commands.h"
#include "fonts/font_list.h"

namespace quav {
namespace {

// The euro sign's three UTF-8 bytes become the single byte 0x80, and the five Cyrillic letters
// shrink from ten bytes to five. An empty name is valid and stays empty.
TEST(EncodeFontName, ConvertsToTheCodePage)
{
    const struct {
        const char* name;
        const char* codePage;
        std::string expected;
    } cases[] = {
        {"Arial (TrueType)", "WINDOWS-1252", "Arial (TrueType)"},
        {"Caf\xC3\xA9 (TrueType)", "WINDOWS-1252", "Caf\xE9 (TrueType)"},
        {"Euro \xE2\x82\xAC", "WINDOWS-1252", "Euro \x80"},
        {"\xD0\xA8\xD1\x80\xD0\xB8\xD1\x84\xD1\x82", "WINDOWS-1251", "\xD8\xF0\xE8\xF4\xF2"},  // "Шрифт"
        {"", "WINDOWS-1252", ""},
        // A suffix that would change a name changes nothing in one that fits.
        {"Caf\xC3\xA9 (TrueType)", "WINDOWS-1252//TRANSLIT", "Caf\xE9 (TrueType)"},
        {"Caf\xC3\xA9 (TrueType)", "windows-1252//translit//ignore", "Caf\xE9 (TrueType)"},
    };
    for (const auto& c : cases) {
        const auto result = EncodeFontName(c.name, c.codePage);
        EXPECT_TRUE(result.ok()) << c.name << ": " << result.error;
        EXPECT_EQ(result.encoded, c.expected) << c.name;
    }
}

TEST(EncodeFontName, RefusesWhatThePrinterCannotTake)
{
    const struct {
        // A std::string, since one case holds a NUL: its length of 8 is passed so that the name is
        // not cut after "Nul".
        std::string name;
        const char* codePage;
        // Pieces the error must contain; the rest of its wording is free.
        std::vector<std::string> reasonHolds;
    } cases[] = {
        {"Bad\nName (TrueType)", "WINDOWS-1252", {"Bad\\x0AName (TrueType)", "control character U+000A"}},
        {"Tab\tName", "WINDOWS-1252", {"U+0009"}},
        {"CR\rInside", "WINDOWS-1252", {"U+000D"}},
        {"Delete\x7F", "WINDOWS-1252", {"U+007F"}},
        {std::string("Nul\0Name", 8), "WINDOWS-1252", {"U+0000"}},
        {"C1 \xC2\x85 control", "WINDOWS-1252", {"U+0085"}},
        {"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91 (TrueType)",  // "微软雅黑"
         "WINDOWS-1252",
         {"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91 (TrueType)", "\"\xE5\xBE\xAE\" (U+5FAE)", "WINDOWS-1252"}},
        {"Caf\xC3\xA9", "ASCII", {"U+00E9", "ASCII"}},
        {"Broken \xFF byte", "WINDOWS-1252", {"not valid UTF-8"}},
        {"Arial (TrueType)", "NO-SUCH-CODE-PAGE", {"NO-SUCH-CODE-PAGE", "font_name_encoding", "Arial (TrueType)"}},
        // Neither a "?" in its place nor the character dropped, and the
        // right one named.
        {"Schrift \xE5\xAD\x97 (TrueType)",  // "字"
         "WINDOWS-1252//TRANSLIT",
         {"\"\xE5\xAD\x97\" (U+5B57)", "code page WINDOWS-1252 cannot"}},
        {"Schrift \xE5\xAD\x97 (TrueType)", "WINDOWS-1252//IGNORE", {"\"\xE5\xAD\x97\" (U+5B57)"}},
        {"Arial (TrueType)", "//TRANSLIT", {"\"//TRANSLIT\"", "font_name_encoding"}},
    };
    for (const auto& c : cases) {
        const auto result = EncodeFontName(c.name, c.codePage);
        EXPECT_FALSE(result.ok()) << c.name;
        // A refusal leaves no partly converted name behind.
        EXPECT_TRUE(result.encoded.empty()) << c.name;
        for (const auto& part : c.reasonHolds)
            EXPECT_NE(result.error.find(part), std::string::npos) << "\"" << result.error << "\" lacks " << part;
    }
}

TEST(EncodeFontName, ALongNameGoesIntoTheCommandWhole)
{
    const std::string name = std::string(300, 'N') + " (TrueType)";
    const auto result = EncodeFontName(name, "WINDOWS-1252");
    ASSERT_TRUE(result.ok()) << result.error;
    const std::string command = TrueTypeFontCommand('E', result.encoded, 1300);
    EXPECT_EQ(command, "\r\n~H,TTF,E" + name + ",1300\r");
    // Ten bytes stand before the name and six after it, 16 in all, the same sum as 12 + 4. With a
    // name of 311 bytes the command is 327 long.
    EXPECT_EQ(command.size(), 12 + name.size() + 4);
}

}  // namespace
}  // namespace quav
