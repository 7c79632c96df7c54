/*
 * Checks which printer names are refused as file names, and that names differing only in case are
 * told as one problem.
 */
#include <gtest/gtest.h>

#include "job/printer_file_name.h"

namespace quav::job {
namespace {

TEST(PrinterFileName, NamesThatCannotStandForAFile)
{
    struct Case {
        const char* name;
        bool refused;
    };
    // COM and LPT are refused with one digit after them, in either case and with or without an
    // extension; com10 and lpt alone pass.
    const Case cases[] = {
        {"dock-21", false}, {"line3.a", false}, {"console", false}, {"com10", false}, {"lpt", false},
        {"", true},         {".", true},        {"..", true},       {"a/b", true},    {"a\\b", true},
        {"tab\there", true}, {"a:b", true},     {"what?", true},    {"CON", true},    {"nul.txt", true},
        {"Com1", true},     {"LPT9.bin", true}, {"trailing.", true}, {"trailing ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!WhyNotAFileName(c.name).empty(), c.refused) << '"' << c.name << '"';
}

TEST(PrinterFileName, TwoNamesThatDifferOnlyInCaseAreOneFile)
{
    const auto problems = FileNameProblems({"Dock-1", "dock-2", "DOCK-1", "../x"});
    // The clashing pair gives one entry and ../x the other; dock-2 gives none.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("\"Dock-1\" and \"DOCK-1\""), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("\"../x\""), std::string::npos) << problems[1];
}

}  // namespace
}  // namespace quav::job
