#pragma once

#include <functional>
#include <string>

#include "connection/connection_catalog.h"
#include "job/job_plan.h"
#include "net/network_timeouts.h"
#include "settings/settings.h"

namespace quav::cli {

// A job's printer, resolved as --port resolves it, with the device it
// reaches so that two names of one device are told apart from two devices.
job::ResolvedPort ResolveJobPrinter(const job::JobPrinter& printer, const ConnectionCatalog& catalog,
                                    NetworkTimeouts network);

// Tells the catalog's shared browse every dnssd: name and UUID pin of the
// job's printers (those in `only`, when given), so that its one look waits
// for all of them and for no more.
void WantAnnounced(const job::JobFile& job, const std::vector<std::string>& only, const ConnectionCatalog& catalog);

// The installed fonts a job's steps name, listed once.
std::function<job::FoundFont(const std::string&)> JobFontFinder(const Settings& settings);

}  // namespace quav::cli
