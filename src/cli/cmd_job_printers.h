#pragma once

#include <functional>
#include <optional>
#include <string>

#include "connection/connection_catalog.h"
#include "job/job_plan.h"
#include "net/network_timeouts.h"
#include "settings/settings.h"

namespace quav::cli {

// A job's printer, resolved as --port resolves it, with the device it
// reaches so that two names of one device are told apart from two devices.
// `reached` gets the connection it resolved to, for a probe; empty when none.
job::ResolvedPort ResolveJobPrinter(const std::string& port, const ConnectionCatalog& catalog,
                                    NetworkTimeouts network, std::optional<Connection>* reached = nullptr);

// The installed fonts a job's steps name, listed once.
std::function<job::FoundFont(const std::string&)> JobFontFinder(const Settings& settings);

}  // namespace quav::cli
