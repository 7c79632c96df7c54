/*
 * Checks how text is made fit for a terminal: EscapeControls for a single line, EscapeLines for
 * text that keeps its line feeds, and DisplayWidth with Column for table cells. The tables pair
 * raw bytes with the exact text expected, and the width cases count the escaped form, not the raw
 * bytes.
 */
#include <gtest/gtest.h>

#include "cli/terminal_text.h"

namespace quav::cli {
namespace {

// Bad or control bytes are escaped one by one, so the two-byte U+009B becomes two escapes. U+0080
// to U+009F are escaped even as valid UTF-8, while U+00A0, the next one up, is kept.
TEST(TerminalText, ControlsAndBytesThatAreNotUtf8AreEscapedPlainUtf8Kept)
{
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "COM1 /dev/ttyS0", "COM1 /dev/ttyS0"},
        {"accents and CJK", "Versand \u00fc \u5b57", "Versand \u00fc \u5b57"},
        {"C0", std::string("a\0b\tc\nd\re", 9), "a\\x00b\\x09c\\x0ad\\x0de"},
        {"escape sequence", "\x1b[2Jname\x1b]0;title\x07", "\\x1b[2Jname\\x1b]0;title\\x07"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"C1 as UTF-8, first", "a\xc2\x80", "a\\xc2\\x80"},
        {"C1 as UTF-8, CSI", "csi\xc2\x9bJ", "csi\\xc2\\x9bJ"},
        {"C1 as UTF-8, last", "\xc2\x9f", "\\xc2\\x9f"},
        {"just past C1", "\xc2\xa0", "\xc2\xa0"},
        {"C1 as a lone byte", "a\x9bz", "a\\x9bz"},
        {"cut sequence", "\xe5\xad", "\\xe5\\xad"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EscapeControls(c.text), c.shown);
        // A backslash is not escaped itself, so text that has been through once comes out
        // unchanged.
        EXPECT_EQ(EscapeControls(c.shown), c.shown) << "escaped twice";
    }
}

// The carriage return of a CRLF is escaped while its line feed stays, and empty lines survive.
TEST(TerminalText, TextOfSeveralLinesKeepsItsLineFeedsOnly)
{
    EXPECT_EQ(EscapeLines("one\x1b[A\ntwo\r\n\nthree\xc2\x9b"), "one\\x1b[A\ntwo\\x0d\n\nthree\\xc2\\x9b");
    EXPECT_EQ(EscapeLines("\n"), "\n");
}

// Cells of a column eight wide, then the two blanks between columns.
TEST(TerminalText, ColumnsArePaddedToTheWidthTextTakesOnScreen)
{
    const struct {
        const char* what;
        std::string text;
        std::size_t width;
        std::string cell;
    } cases[] = {
        {"ASCII", "COM1", 4, "COM1      "},
        {"accented, composed", "\u00fc-port", 6, "\u00fc-port    "},
        {"accented, combining mark", "u\u0308-port", 6, "u\u0308-port    "},
        {"CJK, two columns each", "\u5b57\u5b57", 4, "\u5b57\u5b57      "},
        {"fullwidth form", "\uff21", 2, "\uff21        "},
        {"escaped ESC takes four", "a\x1b", 5, "a\\x1b     "},
        {"escaped C1 takes eight", "\xc2\x9b", 8, "\\xc2\\x9b  "},
        {"wider than the column", "Lager Nord", 10, "Lager Nord  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DisplayWidth(c.text), c.width);
        // Two CJK characters take 4 columns, so 4 blanks fill the cell to 8 and 2 more separate
        // it. Text 10 wide is not cut and gets just the 2.
        EXPECT_EQ(Column(c.text, 8), c.cell);
    }
}

}  // namespace
}  // namespace quav::cli
