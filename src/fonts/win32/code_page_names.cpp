/*
 * Turns a code page name into a Windows number by trying a fixed table first, then the ISO
 * prefixes, then prefixes followed directly by the number. The result says only that the name was
 * understood, not that the system has the page.
 */
#include "fonts/win32/code_page_names.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace quav {
namespace {

struct NamedPage {
    std::string_view name;
    unsigned number;
};

// Names are in capitals because CodePageNumber raises its input to upper case before comparing.
constexpr NamedPage kNamedPages[] = {
    {"UTF-8", 65001},   {"UTF8", 65001},   {"US-ASCII", 20127}, {"ASCII", 20127},  {"SHIFT_JIS", 932},
    {"SHIFT-JIS", 932}, {"SJIS", 932},     {"GBK", 936},        {"GB2312", 936},   {"BIG5", 950},
    {"EUC-KR", 949},    {"KOI8-R", 20866}, {"KOI8-U", 21866},   {"LATIN1", 28591}, {"MACINTOSH", 10000},
};

// The digits after a prefix, as a number; 0 when anything else follows.
unsigned NumberAfter(const std::string& text, std::string_view prefix)
{
    // At least one and at most five characters may follow the prefix, which keeps the number at
    // 99999 or below, well within unsigned.
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0 || text.size() > prefix.size() + 5)
        return 0;
    unsigned number = 0;
    for (std::size_t i = prefix.size(); i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return 0;
        number = number * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return number;
}

}  // namespace

unsigned CodePageNumber(const std::string& rawName)
{
    std::string name = rawName;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const NamedPage& page : kNamedPages)
        if (name == page.name)
            return page.number;
    // "ISO-8859-2" gives 28590 + 2 = 28592. A part outside 1 to 16 falls through and ends as 0.
    if (const unsigned n = NumberAfter(name, "ISO-8859-"); n >= 1 && n <= 16)
        return 28590 + n;
    if (const unsigned n = NumberAfter(name, "ISO8859-"); n >= 1 && n <= 16)
        return 28590 + n;
    // The empty prefix accepts a bare "1252", just as "CP850" gives 850.
    for (std::string_view prefix : {"WINDOWS-", "CP", "IBM", ""})
        if (const unsigned n = NumberAfter(name, prefix))
            return n;
    return 0;
}

}  // namespace quav
