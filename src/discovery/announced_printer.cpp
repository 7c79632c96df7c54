#include "discovery/announced_printer.h"

#include <algorithm>
#include <cctype>

namespace quav {
namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsIpv6(const std::string& address)
{
    return address.find(':') != std::string::npos;
}

}  // namespace

std::string AnnouncedPrinter::Txt(const std::string& key) const
{
    const std::string wanted = Lower(key);
    for (const auto& [name, value] : txt)
        if (Lower(name) == wanted)
            return value;
    return {};
}

std::string AnnouncedPrinter::Uuid() const
{
    // Printers write it as a bare UUID, in braces or as a URN; a pin is
    // compared with the UUID alone.
    std::string uuid = Lower(Txt("UUID"));
    if (uuid.rfind("urn:uuid:", 0) == 0)
        uuid.erase(0, 9);
    if (uuid.size() >= 2 && uuid.front() == '{' && uuid.back() == '}')
        uuid = uuid.substr(1, uuid.size() - 2);
    return uuid;
}

std::string AnnouncedPrinter::FirstAddressTarget() const
{
    if (addresses.empty())
        return {};
    const std::string& address = addresses.front();
    const std::string host = IsIpv6(address) ? "[" + address + "]" : address;
    return "tcp:" + host + ":" + std::to_string(port);
}

void MergeAnswer(std::vector<AnnouncedPrinter>& printers, const ServiceAnswer& answer)
{
    auto printer = std::find_if(printers.begin(), printers.end(),
                                [&](const AnnouncedPrinter& p) { return p.instance == answer.instance; });
    if (printer == printers.end()) {
        printers.push_back({answer.instance, answer.host, {}, answer.port, answer.txt});
        printer = std::prev(printers.end());
    }
    if (printer->txt.empty())
        printer->txt = answer.txt;
    if (printer->host.empty())
        printer->host = answer.host;
    if (answer.address.empty() ||
        std::find(printer->addresses.begin(), printer->addresses.end(), answer.address) != printer->addresses.end())
        return;
    // IPv4 first, each family in the order seen: the first address is the
    // one a send connects to, and an IPv4 one needs no scope to reach.
    auto at = printer->addresses.end();
    if (!IsIpv6(answer.address))
        at = std::find_if(printer->addresses.begin(), printer->addresses.end(), IsIpv6);
    printer->addresses.insert(at, answer.address);
}

const AnnouncedPrinter* FindAnnounced(const std::vector<AnnouncedPrinter>& printers, const std::string& instance)
{
    const auto found = std::find_if(printers.begin(), printers.end(),
                                    [&](const AnnouncedPrinter& p) { return p.instance == instance; });
    return found == printers.end() ? nullptr : &*found;
}

}  // namespace quav
