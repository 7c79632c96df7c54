/*
 * Checks that an option's text is a plain decimal number that fits 64 bits and reaches a minimum,
 * and returns the error message, or an empty string when it is fine.
 */
#include "number_option.h"

#include <algorithm>
#include <limits>

namespace quav::sim {

std::string WholeNumberProblem(const std::string& text, std::uint64_t least, const std::string& unit)
{
    const std::string wanted =
        "must be a whole number" + (unit.empty() ? "" : " of " + unit) + ", " + std::to_string(least) + " or more";
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits)
        return wanted + "; \"" + text + "\" is not";
    std::uint64_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap unnoticed: after
        // 1844674407370955161 a 5 still fits, a 6 does not.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return wanted + "; \"" + text + "\" is too large";
        value = value * 10 + digit;
    }
    if (value < least)
        return wanted + "; \"" + text + "\" is not";
    return {};
}

}  // namespace quav::sim
