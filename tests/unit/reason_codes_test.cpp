/*
 * Compares the failure reasons in the code with the tables in the README and the man page source,
 * in order and word for word. Each reader turns its source into the same list of code and meaning
 * pairs, so a row added, moved or reworded in one place alone fails the test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "download/failure_reason.h"

namespace quav {
namespace {

using CodeList = std::vector<std::pair<std::string, std::string>>;

CodeList FromTheCode()
{
    CodeList codes;
    for (const FailureReasonInfo& info : kFailureReasons)
        codes.emplace_back(info.code, info.meaning);
    return codes;
}

// The rows of the README's table under "### Reason codes".
CodeList FromTheReadme()
{
    std::ifstream readme(QUAV_SOURCE_DIR "/README.md");
    const std::regex row("\\| `([a-z-]+)` \\| (.+) \\|");
    CodeList codes;
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        // Any line that starts with # settles the section anew, so the next heading of whatever
        // level ends the table.
        if (line.rfind("#", 0) == 0)
            inSection = line == "### Reason codes";
        std::smatch match;
        if (inSection && std::regex_match(line, match, row))
            codes.emplace_back(match[1], match[2]);
    }
    return codes;
}

std::string Unescaped(std::string text)
{
    // Only the backslash is erased, and the search goes on from the hyphen left in its place: a\-b
    // becomes a-b.
    for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
        text.erase(at, 1);
    return text;
}

// The ".B code" and meaning pairs of the man page's [REASON CODES] section.
CodeList FromTheManPage()
{
    std::ifstream page(QUAV_SOURCE_DIR "/packaging/man/quav.h2m");
    CodeList codes;
    bool inSection = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind("[", 0) == 0)
            inSection = line == "[REASON CODES]";
        std::string meaning;
        // The order matters: the second getline consumes the following line as the meaning, so it
        // must run only once a .B line has been found. A .B line at the end of the file adds no
        // pair.
        if (inSection && line.rfind(".B ", 0) == 0 && std::getline(page, meaning))
            codes.emplace_back(Unescaped(line.substr(3)), Unescaped(meaning));
    }
    return codes;
}

TEST(ReasonCodes, TheManualsListTheCodesTheProgramsGive)
{
    const CodeList codes = FromTheCode();
    EXPECT_EQ(FromTheReadme(), codes);
    EXPECT_EQ(FromTheManPage(), codes);
}

// Scripts tell reasons apart by their codes alone.
TEST(ReasonCodes, NoTwoReasonsShareACode)
{
    for (const FailureReasonInfo& a : kFailureReasons) {
        for (const FailureReasonInfo& b : kFailureReasons)
            EXPECT_TRUE(&a == &b || a.code != b.code) << a.code;
    }
}

}  // namespace
}  // namespace quav
