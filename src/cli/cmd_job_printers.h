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
job::ResolvedPort ResolveJobPrinter(const std::string& port, const ConnectionCatalog& catalog,
                                    NetworkTimeouts network);

// The installed fonts a job's steps name, listed once.
std::function<job::FoundFont(const std::string&)> JobFontFinder(const Settings& settings);

}  // namespace quav::cli
