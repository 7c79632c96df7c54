#pragma once

#include <memory>
#include <string>

#include "connection/connection_catalog.h"
#include "connection/printer_browse.h"
#include "download/actions.h"
#include "net/network_timeouts.h"

namespace quav::session {

// How --port resolves, through the connection catalog: a connection the
// window offers, a network printer (tcp:HOST[:PORT] or a [network] name), a
// serial port found on the system, a device path, or file:PATH for a dry run.
// Only a --port that is no name or path at all is refused here; a device that
// cannot be used is told by the action.
struct PortChoice {
    PortSetup setup;
    std::optional<Connection> connection;
    std::string error;  // why it cannot be used; empty when it can
    FailureReason reason = FailureReason::Usage;  // what `error` is
    // Why the device is no printer connection, as its open will say; empty
    // when it may be opened.
    std::string unusable;
    bool ok() const { return error.empty(); }
};

// A printer pinned by `uuid` (a job's printer), by the UUID of its
// [network] entry or by its dnssd: announcement is checked once connected,
// before its first byte, against the catalog's shared browse: another
// printer at its address is refused (printer-mismatch).
PortChoice ResolvePort(const std::string& port, const ConnectionCatalog& catalog, NetworkTimeouts network = {},
                       const std::string& uuid = {});

// The look at the network a run's dnssd: names and pins share, bounded by
// the run's network time-out and ended once `keepGoing` says no.
std::shared_ptr<PrinterBrowse> RunBrowse(const ConnectionCatalog& catalog, double netTimeoutSeconds,
                                         std::function<bool()> keepGoing);

// The connect and close limits of a run's network time-out. A stop request
// (`keepGoing` saying no) ends a connect or a name look-up at once.
NetworkTimeouts NetworkTimeoutsOf(double netTimeoutSeconds, std::function<bool()> keepGoing);

}  // namespace quav::session
