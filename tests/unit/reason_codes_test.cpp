#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "download/failure_reason.h"

namespace quav {
namespace {

// A code, its meaning and whether a retry may help ("yes" or "no").
using CodeList = std::vector<std::tuple<std::string, std::string, std::string>>;

CodeList FromTheCode()
{
    CodeList codes;
    for (const FailureReasonInfo& info : kFailureReasons)
        codes.emplace_back(info.code, info.meaning, RetryMayHelp(info.reason) ? "yes" : "no");
    return codes;
}

// The rows of the README's table under "### Reason codes".
CodeList FromTheReadme()
{
    std::ifstream readme(QUAV_SOURCE_DIR "/README.md");
    const std::regex row("\\| `([a-z-]+)` \\| (.+) \\| (yes|no) \\|");
    CodeList codes;
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("#", 0) == 0)
            inSection = line == "### Reason codes";
        std::smatch match;
        if (inSection && std::regex_match(line, match, row))
            codes.emplace_back(match[1], match[2], match[3]);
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

// The man page's [REASON CODES] entries: ".B code", the meaning, ".br" and
// "retry: yes" or "retry: no".
CodeList FromTheManPage()
{
    std::ifstream page(QUAV_SOURCE_DIR "/packaging/man/quav.h2m");
    CodeList codes;
    bool inSection = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind("[", 0) == 0)
            inSection = line == "[REASON CODES]";
        std::string meaning, lineBreak, retry;
        if (inSection && line.rfind(".B ", 0) == 0 && std::getline(page, meaning) && std::getline(page, lineBreak) &&
            std::getline(page, retry)) {
            const std::string said = lineBreak == ".br" && retry.rfind("retry: ", 0) == 0 ? retry.substr(7) : "?";
            codes.emplace_back(Unescaped(line.substr(3)), Unescaped(meaning), said);
        }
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
