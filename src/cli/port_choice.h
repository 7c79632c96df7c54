#pragma once

#include <string>

#include "cli/cli_options.h"
#include "connection/connection_catalog.h"
#include "download/actions.h"
#include "net/network_timeouts.h"

namespace quav::cli {

// How --port resolves, through the connection catalog: a connection the
// window offers, a network printer (tcp:HOST[:PORT] or a [network] name), a
// serial port found on the system, a device path, or file:PATH for a dry run.
// Only a --port that is no name or path at all is refused here; a device that
// cannot be used is told by the action.
struct PortChoice {
    PortSetup setup;
    std::optional<Connection> connection;
    std::string error;  // a usage error; empty when the choice can be used
    // Why the device is no printer connection, as its open will say; empty
    // when it may be opened.
    std::string unusable;
    bool ok() const { return error.empty(); }
};

PortChoice ResolvePort(const std::string& port, const ConnectionCatalog& catalog, NetworkTimeouts network = {});

// The connect and close limits --net-timeout sets. A stop request (Ctrl+C,
// SIGTERM) ends a connect or a name look-up at once.
NetworkTimeouts NetworkTimeoutsOf(const GlobalOptions& options);

}  // namespace quav::cli
