/*
 * Decides whether the address a connection reached belongs to the printer it is pinned to, and
 * words the refusal when it does not. PinOf chooses what identifies the printer, and
 * CheckPinnedAddress compares that pin and the address with the shared look, then with one fresh
 * browse if the first gives no match. The messages after a mismatch are built from the fresh
 * browse alone, so they describe the network as it was just seen.
 */
#include "connection/printer_pin.h"

#include <algorithm>

#include "connection/announced_connection.h"
#include "net/network_address.h"

namespace quav {
namespace {

// One text per address: no scope (the connect reports none), each number
// in its one form.
std::string SameAddress(std::string address)
{
    if (const auto scope = address.find('%'); scope != std::string::npos)
        address.erase(scope);
    // Text with no numeric form is compared as it stands.
    return NumericHostForm(address).value_or(address);
}

bool Holds(const AnnouncedPrinter& printer, const std::string& address)
{
    const std::string wanted = SameAddress(address);
    return std::any_of(printer.addresses.begin(), printer.addresses.end(),
                       [&](const std::string& a) { return SameAddress(a) == wanted; });
}

bool IsPinned(const AnnouncedPrinter& printer, const PrinterPin& pin)
{
    // A UUID outranks the instance name, so a printer that was renamed still matches. Both
    // comparisons are exact, including case.
    return pin.uuid.empty() ? printer.instance == pin.instance : printer.Uuid() == pin.uuid;
}

std::string PinText(const PrinterPin& pin)
{
    return pin.uuid.empty() ? "the printer announced as \"" + pin.instance + "\"" : "the printer with UUID " + pin.uuid;
}

std::string Joined(const std::vector<std::string>& addresses)
{
    std::string text;
    for (const std::string& address : addresses)
        text += (text.empty() ? "" : ", ") + address;
    return text;
}

std::string Seconds(std::chrono::milliseconds time)
{
    // Adding 50 rounds to the nearest tenth: 1960 ms gives 2010 / 100 = 20, shown as "2.0 s".
    const long long tenths = (time.count() + 50) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

}  // namespace

PrinterPin PinOf(const Connection& connection, const std::string& uuid)
{
    PrinterPin pin;
    pin.uuid = !uuid.empty() ? uuid : connection.uuid;
    // The prefix is cut off because announcements carry the bare instance name. Any other
    // connection without a UUID gets an empty pin.
    if (pin.uuid.empty() && IsAnnouncedPort(connection.Name()))
        pin.instance = connection.Name().substr(std::string(kAnnouncedPortPrefix).size());
    return pin;
}

bool AnnouncesAddress(const std::vector<AnnouncedPrinter>& printers, const PrinterPin& pin, const std::string& address)
{
    // One and the same entry must pass both tests; the pinned printer and another one holding the
    // address do not add up to a match.
    return std::any_of(printers.begin(), printers.end(),
                       [&](const AnnouncedPrinter& p) { return IsPinned(p, pin) && Holds(p, address); });
}

std::string CheckPinnedAddress(PrinterBrowse& browse, const PrinterPin& pin, const std::string& name,
                               const std::string& address)
{
    if (address.empty())
        return name + " is pinned to " + PinText(pin) + ", which only a network printer can be";
    const std::string unbrowsable = name + " is pinned to " + PinText(pin) +
                                    ", and no printer can be found by DNS-SD here, so none is sent to: ";
    BrowseResult seen = browse.Current();
    // A failed browse refuses the printer, since nothing then confirms who holds the address.
    if (!seen.status.ok())
        return unbrowsable + seen.status.text;
    if (AnnouncesAddress(seen.printers, pin, address))
        return {};
    // Ends early once the pinned printer gives this address. Refresh returns only what it found
    // itself, not the merged result.
    seen = browse.Refresh([&](const std::vector<AnnouncedPrinter>& printers) {
        return AnnouncesAddress(printers, pin, address);
    });
    if (!seen.status.ok())
        return unbrowsable + seen.status.text;
    if (AnnouncesAddress(seen.printers, pin, address))
        return {};

    const std::string reached = name + " reached " + address;
    // An entry without addresses is passed over, as the message below lists them.
    const auto pinned = std::find_if(seen.printers.begin(), seen.printers.end(), [&](const AnnouncedPrinter& p) {
        return IsPinned(p, pin) && !p.addresses.empty();
    });
    // This cannot be the pinned printer, because the check above would have returned already.
    const auto holder = std::find_if(seen.printers.begin(), seen.printers.end(),
                                     [&](const AnnouncedPrinter& p) { return Holds(p, address); });
    std::string other;
    if (holder != seen.printers.end())
        other = "\"" + holder->instance + "\"" + (holder->Uuid().empty() ? "" : " (UUID " + holder->Uuid() + ")") +
                " announces " + address;
    if (pinned != seen.printers.end())
        return reached + ", but " + PinText(pin) + " announces " + Joined(pinned->addresses) +
               (other.empty() ? "" : ", and " + other) +
               ": the address may have passed to another printer; nothing was sent to it";
    if (!other.empty())
        return reached + ", where " + other + "; this network announces no " +
               (pin.uuid.empty() ? "printer as \"" + pin.instance + "\"" : "printer with UUID " + pin.uuid) +
               " (browsed " + Seconds(seen.browsed) + ")";
    if (pin.uuid.empty())
        return reached + ", but this network no longer announces a printer as \"" + pin.instance + "\" (browsed " +
               Seconds(seen.browsed) + ")";
    return reached + ", but this network announces no printer with UUID " + pin.uuid + " (browsed " +
           Seconds(seen.browsed) +
           "); a pinned printer must be found by DNS-SD, and multicast does not cross routers: on a routed "
           "site name it without uuid";
}

}  // namespace quav
