/*
 * Text tests for a USB printer's ids and description, working on their arguments alone.
 */
#include "discovery/usb_printer_rules.h"

#include <algorithm>
#include <cctype>

namespace quav {

DescriptionVerdict JudgeDescription(std::string_view description)
{
    // The QUAV test below looks only at the start, so leading blanks must go. The cast keeps bytes
    // from 0x80 up from being negative and skipped too.
    std::size_t start = 0;
    while (start < description.size() && static_cast<unsigned char>(description[start]) <= 0x20)
        ++start;
    std::string text(description.substr(start));
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });

    // Tested first so that it outranks the marks below: "Korva XJ" is passed over.
    if (text.find("KORVA") != std::string::npos)
        return DescriptionVerdict::PassOver;
    if (text.rfind("QUAV", 0) == 0)
        return DescriptionVerdict::Take;
    if (text.find("XJ") != std::string::npos)
        return DescriptionVerdict::Take;
    return DescriptionVerdict::PassOver;
}

bool IsUsbVendorId(std::string_view text)
{
    return text.size() == 4 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string NormalUsbVendorId(std::string_view text)
{
    std::string id(text);
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return id;
}

bool SameUsbId(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

}  // namespace quav
