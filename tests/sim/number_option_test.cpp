/*
 * Checks the sentence WholeNumberProblem returns for a number option's text, given the least value
 * and the unit.
 */
#include <gtest/gtest.h>

#include <string>

#include "number_option.h"

namespace quav::sim {
namespace {

struct NumberCase {
    std::string text;
    std::uint64_t least;
    // When empty, the sentence leaves out the "of ..." part.
    std::string unit;
    std::string problem;  // empty: accepted
};

TEST(WholeNumberOption, SaysInWordsWhatItTakes)
{
    // 18446744073709551615 is the largest 64-bit value and passes; one more is "too large", while
    // signs, fractions, exponents and empty text are "not" whole numbers.
    const NumberCase cases[] = {
        {"0", 0, "bytes", ""},
        {"18446744073709551615", 1, "", ""},
        {"0", 1, "", "must be a whole number, 1 or more; \"0\" is not"},
        {"-1", 0, "bytes", "must be a whole number of bytes, 0 or more; \"-1\" is not"},
        {"2.5", 1, "bytes per second", "must be a whole number of bytes per second, 1 or more; \"2.5\" is not"},
        {"1e3", 1, "", "must be a whole number, 1 or more; \"1e3\" is not"},
        {"", 1, "", "must be a whole number, 1 or more; \"\" is not"},
        {"18446744073709551616", 0, "bytes", "must be a whole number of bytes, 0 or more; \"18446744073709551616\" is too large"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(WholeNumberProblem(c.text, c.least, c.unit), c.problem) << c.text;
}

}  // namespace
}  // namespace quav::sim
