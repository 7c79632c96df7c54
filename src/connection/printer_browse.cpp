#include "connection/printer_browse.h"

#include <algorithm>

namespace quav {
namespace {

// Answers come per interface and protocol, in no set order: a printer's
// link-local IPv6 answer often comes first, and an address that needs a
// scope is the last one a send should be left with. So the look waits a
// little for an IPv4 address before it settles for IPv6 alone.
constexpr std::chrono::milliseconds kIpv4Grace{1500};

bool HasAddress(const AnnouncedPrinter* printer, bool settleForIpv6)
{
    if (!printer || printer->addresses.empty())
        return false;
    return settleForIpv6 || printer->addresses.front().find(':') == std::string::npos;
}

}  // namespace

PrinterBrowse::PrinterBrowse(BrowseFunction browse, std::chrono::milliseconds time, std::function<bool()> keepGoing) :
    browse_(std::move(browse)), time_(time), keepGoing_(keepGoing ? std::move(keepGoing) : [] { return true; })
{
}

void PrinterBrowse::WantInstance(const std::string& instance)
{
    const std::lock_guard guard(lock_);
    instances_.insert(instance);
}

void PrinterBrowse::WantUuid(const std::string& uuid)
{
    const std::lock_guard guard(lock_);
    uuids_.insert(uuid);
}

bool PrinterBrowse::HasEveryWanted(const std::vector<AnnouncedPrinter>& printers, bool settleForIpv6) const
{
    for (const std::string& instance : instances_)
        if (!HasAddress(FindAnnounced(printers, instance), settleForIpv6))
            return false;
    for (const std::string& uuid : uuids_) {
        const bool announced = std::any_of(printers.begin(), printers.end(), [&](const AnnouncedPrinter& p) {
            return p.Uuid() == uuid && HasAddress(&p, settleForIpv6);
        });
        if (!announced)
            return false;
    }
    return true;
}

BrowseResult PrinterBrowse::Current()
{
    // Held while browsing: a second thread waits for this look rather than
    // making one of its own.
    const std::lock_guard guard(lock_);
    const bool again = looked_ && endedEarly_ && result_.status.ok() && !HasEveryWanted(result_.printers, true);
    if (looked_ && !again)
        return result_;
    bool enough = false;
    const auto start = std::chrono::steady_clock::now();
    BrowseResult fresh = browse_(time_, keepGoing_, [&](const std::vector<AnnouncedPrinter>& printers) {
        enough = HasEveryWanted(printers, std::chrono::steady_clock::now() - start >= kIpv4Grace);
        return enough;
    });
    endedEarly_ = enough;
    if (looked_)
        Merge(fresh);
    else
        result_ = std::move(fresh);
    looked_ = true;
    return result_;
}

BrowseResult PrinterBrowse::Refresh(const std::function<bool(const std::vector<AnnouncedPrinter>&)>& vouched)
{
    // Browsed without the lock: the other printers' checks go on meanwhile.
    BrowseResult fresh = browse_(time_, keepGoing_, vouched);
    const std::lock_guard guard(lock_);
    if (fresh.status.ok())
        Merge(fresh);
    return fresh;
}

void PrinterBrowse::Merge(const BrowseResult& fresh)
{
    for (const AnnouncedPrinter& printer : fresh.printers) {
        const auto known = std::find_if(result_.printers.begin(), result_.printers.end(),
                                        [&](const AnnouncedPrinter& p) { return p.instance == printer.instance; });
        if (known != result_.printers.end())
            *known = printer;
        else
            result_.printers.push_back(printer);
    }
    result_.status = fresh.status;
    result_.browsed = fresh.browsed;
}

}  // namespace quav
