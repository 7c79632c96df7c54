/*
 * Reads the number out of a port name by stripping an optional device namespace and a prefix
 * matched without regard to case. Zero stands for no match, so "COM0" cannot be told from a
 * malformed name.
 */
#include "discovery/port_number.h"

#include <cctype>

namespace quav {
namespace {

constexpr const char* kDeviceNamespace = "\\\\.\\";

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

int PortNumberOf(const std::string& name, const char* prefix)
{
    std::string rest = name;
    if (rest.rfind(kDeviceNamespace, 0) == 0)
        rest = rest.substr(4);
    const std::string head = prefix;
    // One to three digits may follow the prefix: "COM256" passes, "COM" and "COM1000" give 0. The
    // limit also keeps the sum below from overflowing.
    if (!StartsWithNoCase(rest, head) || rest.size() == head.size() || rest.size() > head.size() + 3)
        return 0;
    int number = 0;
    for (std::size_t i = head.size(); i < rest.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i])))
            return 0;
        number = number * 10 + (rest[i] - '0');
    }
    return number;
}

}  // namespace quav
