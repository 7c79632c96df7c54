#pragma once

#include <string>

#include "connection/connection.h"
#include "connection/printer_browse.h"

namespace quav {

// Which announced printer a connection must reach: the one announcing this
// UUID or, with none, the instance a dnssd: name was found under. An
// address can pass to another printer (a new DHCP lease); the announcement
// cannot.
struct PrinterPin {
    std::string uuid;      // lower case
    std::string instance;  // used when there is no UUID
    bool empty() const { return uuid.empty() && instance.empty(); }
};

// The pin of a connection: the UUID given (a job's printer), else the
// connection's own, else, for a dnssd: name, its instance.
PrinterPin PinOf(const Connection& connection, const std::string& uuid = {});

// Whether the pinned printer's announcement gives this numeric address.
bool AnnouncesAddress(const std::vector<AnnouncedPrinter>& printers, const PrinterPin& pin, const std::string& address);

// Why the printer that `name` reached at `address` is not the pinned one,
// by the run's look at the network, looked at afresh (once, bounded) only
// when that does not give the address; empty when it is the pinned one.
std::string CheckPinnedAddress(PrinterBrowse& browse, const PrinterPin& pin, const std::string& name,
                               const std::string& address);

}  // namespace quav
