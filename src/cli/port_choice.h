#pragma once

#include <memory>

#include "cli/cli_options.h"
#include "session/port_choice.h"
#include "session/run_limits.h"

namespace quav::cli {

using session::PortChoice;
using session::ResolvePort;

// The look at the network a run's dnssd: names and pins share, bounded by
// --net-timeout and ended by a stop request (Ctrl+C, SIGTERM).
std::shared_ptr<PrinterBrowse> RunBrowse(const ConnectionCatalog& catalog, const GlobalOptions& options);

// The connect and close limits --net-timeout sets. A stop request ends a
// connect or a name look-up at once.
NetworkTimeouts NetworkTimeoutsOf(const GlobalOptions& options);

// The time-outs of the command line, each with whether it was given.
session::GivenLimits GivenLimitsOf(const GlobalOptions& options);

}  // namespace quav::cli
