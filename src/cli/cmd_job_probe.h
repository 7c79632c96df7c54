#pragma once

#include <map>
#include <string>

#include "cli/cli_run.h"
#include "connection/connection_catalog.h"
#include "job/job_plan.h"
#include "net/network_timeouts.h"

namespace quav::cli {

// What a job's printer is probed at: the connection its port resolved to and
// the time-outs that printer runs with.
struct ProbeTarget {
    Connection connection;
    NetworkTimeouts network;
};

// `quav job check --probe`: every printer of the checked plan reached at
// once, nothing sent: a network printer connected to and let go, a device
// opened and closed with no line setting made and no clear-to-send awaited,
// a file: printer asked whether it could be written without making or
// emptying it. `targets` holds, by port, what each printer's port resolved
// to, with that printer's own time-outs. Tells "N of M printers answer" and each that does not, with
// its reason; returns 0 when every one answers, 1 otherwise.
int ProbeJobPrinters(CliRun& run, const job::Plan& plan, const std::map<std::string, ProbeTarget>& targets,
                     const ConnectionCatalog& catalog);

}  // namespace quav::cli
