/*
 * Looks up serial ports by name or node and orders their names with digit runs compared as
 * numbers.
 */
#include "discovery/serial_ports.h"

#include <algorithm>
#include <cctype>

namespace quav {

// The first match wins. The pointer leads into `ports`, so it lasts only until that vector changes
// or goes. Nodes, unlike names, must match in case.
const SerialPortInfo* FindSerialPort(const std::vector<SerialPortInfo>& ports, const std::string& text)
{
    const auto sameName = [&](const std::string& name) {
        return name.size() == text.size() && std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
                   return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
               });
    };
    for (const SerialPortInfo& port : ports) {
        if (sameName(port.name) || port.node == text || port.systemNode == text)
            return &port;
    }
    return nullptr;
}

bool NaturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = std::isdigit(static_cast<unsigned char>(a[i]));
        const bool digitB = std::isdigit(static_cast<unsigned char>(b[j]));
        if (digitA && digitB) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA])))
                ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB])))
                ++endB;
            const std::string numberA = a.substr(i, endA - i);
            const std::string numberB = b.substr(j, endB - j);
            // A run of zeros alone finds no other digit; min turns that npos into the run's size,
            // so "00" becomes empty and sorts below "1".
            const std::string trimmedA = numberA.substr(std::min(numberA.find_first_not_of('0'), numberA.size()));
            const std::string trimmedB = numberB.substr(std::min(numberB.find_first_not_of('0'), numberB.size()));
            // Without leading zeros the longer run is the larger number, and equal lengths compare
            // as text. Nothing is converted, so no run is too long: "2" against "10" is decided by
            // 1 < 2.
            if (trimmedA.size() != trimmedB.size())
                return trimmedA.size() < trimmedB.size();
            if (trimmedA != trimmedB)
                return trimmedA < trimmedB;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name has run out: "tty" precedes "tty0". Equal names give false, as std::sort requires,
    // and so do "COM3" and "COM03".
    return a.size() - i < b.size() - j;
}

}  // namespace quav
