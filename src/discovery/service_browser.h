#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "discovery/announced_printer.h"

namespace quav {

// How a browse ended.
struct BrowseStatus {
    enum class Kind {
        Browsed,      // the whole time was browsed, or the caller had what it needed
        NoService,    // nothing on this system answers browses (no avahi-daemon; Windows before 10 1903)
        Failed,       // the service answered, then failed
    };
    Kind kind = Kind::Browsed;
    // For a person, when it is not Browsed: what is missing and what to do,
    // e.g. "avahi-daemon is not running: network printers cannot be found by
    // name; start it, or name them in [network]".
    std::string text;
    bool ok() const { return kind == Kind::Browsed; }
};

// The system's DNS-SD browser, one file per system. Nothing it does connects
// to a printer: it asks the system's resolver alone.
class ServiceBrowser {
public:
    virtual ~ServiceBrowser() = default;

    // Browses `type` and resolves every instance found, handing each resolved
    // answer to `onAnswer` as it comes, until `deadline`, until `onAnswer`
    // returns false, or until `keepGoing` (asked at least every 100 ms)
    // returns false.
    virtual BrowseStatus Browse(const std::string& type, std::chrono::steady_clock::time_point deadline,
                                const std::function<bool(const ServiceAnswer&)>& onAnswer,
                                const std::function<bool()>& keepGoing) = 0;
};

std::unique_ptr<ServiceBrowser> MakeSystemServiceBrowser();

// What a bounded browse for raw printers found.
struct BrowseResult {
    std::vector<AnnouncedPrinter> printers;  // in the order first seen, one per instance
    BrowseStatus status;
    std::chrono::milliseconds browsed{0};  // how long it looked, to say so
};

// Browses raw printers for at most `time`; `enough`, when given, ends the
// browse early once the printers found so far hold what the caller needs.
BrowseResult BrowseAnnouncedPrinters(ServiceBrowser& browser, std::chrono::milliseconds time,
                                     const std::function<bool()>& keepGoing = [] { return true; },
                                     const std::function<bool(const std::vector<AnnouncedPrinter>&)>& enough = {});

}  // namespace quav
