/*
 * Chooses the descriptive text of a Linux USB printer, falling back from its product name to
 * fields cut out of its IEEE 1284 device id.
 */
#include "discovery/linux/printer_description.h"

#include <algorithm>
#include <cctype>

#include "discovery/usb_printer_rules.h"

namespace quav {
namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::string Ieee1284Field(std::string_view deviceId, std::initializer_list<std::string_view> keys)
{
    // Each pass takes one pair off the front: with "MFG:A;MDL:B;" and key MDL, the first pass
    // leaves "MDL:B;" and the second returns "B".
    while (!deviceId.empty()) {
        const std::size_t end = std::min(deviceId.find(';'), deviceId.size());
        const std::string_view pair = deviceId.substr(0, end);
        // A last pair without a semicolon has `end` at the size; the limit keeps the removal from
        // running past the text.
        deviceId.remove_prefix(std::min(end + 1, deviceId.size()));
        const std::size_t colon = pair.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = Trim(pair.substr(0, colon));
        for (const std::string_view wanted : keys)
            if (SameUsbId(key, wanted))
                return std::string(pair.substr(colon + 1));
    }
    return {};
}

std::optional<std::string> PrinterDescription(const std::string& product, const std::string& ieee1284Id)
{
    // Trim serves only the blank test; the chosen text is returned with its spaces kept.
    for (const std::string& text :
         {product, Ieee1284Field(ieee1284Id, {"MDL", "MODEL"}), Ieee1284Field(ieee1284Id, {"DES", "DESCRIPTION"})})
        if (!Trim(text).empty())
            return text;
    return std::nullopt;
}

}  // namespace quav
