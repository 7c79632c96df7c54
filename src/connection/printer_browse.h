#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "discovery/service_browser.h"

namespace quav {

// The one look at the network's announced printers that a run shares: every
// dnssd: name and UUID pin is answered from it, so that a job browses once
// however many printers it names. Made when first needed, never before: a
// run that names none pays nothing. Safe to share between threads.
class PrinterBrowse {
public:
    // As SystemDevices::browsePrinters browses.
    using BrowseFunction =
        std::function<BrowseResult(std::chrono::milliseconds time, const std::function<bool()>& keepGoing,
                                   const std::function<bool(const std::vector<AnnouncedPrinter>&)>& enough)>;

    PrinterBrowse(BrowseFunction browse, std::chrono::milliseconds time, std::function<bool()> keepGoing = {});

    // What the look waits for before it may end early: an instance name
    // with an address, a UUID announced with an address.
    void WantInstance(const std::string& instance);
    void WantUuid(const std::string& uuid);

    // The run's look, made on the first call. Asked again for a printer
    // wanted only since, it browses again if the first look ended early
    // without it; a look that took its whole time already said it is absent.
    BrowseResult Current();

    // A fresh look for one printer whose address the run's look does not
    // give, ended once `vouched` holds; what it finds replaces what the run
    // knew of those printers.
    BrowseResult Refresh(const std::function<bool(const std::vector<AnnouncedPrinter>&)>& vouched);

    std::chrono::milliseconds Time() const { return time_; }

private:
    // `settleForIpv6`: a printer counts once it has any address, not only an IPv4 one.
    bool HasEveryWanted(const std::vector<AnnouncedPrinter>& printers, bool settleForIpv6) const;
    void Merge(const BrowseResult& fresh);

    BrowseFunction browse_;
    std::chrono::milliseconds time_;
    std::function<bool()> keepGoing_;
    std::mutex lock_;
    std::set<std::string> instances_;
    std::set<std::string> uuids_;
    bool looked_ = false;
    bool endedEarly_ = false;
    BrowseResult result_;
};

}  // namespace quav
