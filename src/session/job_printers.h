#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "connection/connection_catalog.h"
#include "job/job_plan.h"
#include "net/network_timeouts.h"
#include "session/run_limits.h"
#include "settings/settings.h"

namespace quav::session {

// A job's printer, resolved as --port resolves it, with the device it
// reaches so that two names of one device are told apart from two devices.
// `reached` gets the connection it resolved to, for a probe; empty when none.
job::ResolvedPort ResolveJobPrinter(const job::JobPrinter& printer, const ConnectionCatalog& catalog,
                                    NetworkTimeouts network, std::optional<Connection>* reached = nullptr);

// Tells the catalog's shared browse every dnssd: name and UUID pin of the
// job's printers (those in `only`, when given), so that its one look waits
// for all of them and for no more.
void WantAnnounced(const job::JobFile& job, const std::vector<std::string>& only, const ConnectionCatalog& catalog);

// The installed fonts a job's steps name, listed once.
std::function<job::FoundFont(const std::string&)> JobFontFinder(const Settings& settings);

// Where a job's check finds its printers and fonts: every printer resolved
// against one look at the system's ports and one look at the network (the
// catalog's, which `WantAnnounced` must have been told), each with its own
// network time-out; `keepGoing` saying no ends every wait. `resolved`, when
// given, is told each connection a printer's port resolved to, with the
// time-outs that printer runs with (what a probe reaches later).
using ResolvedHook = std::function<void(const job::JobPrinter&, const Connection&, const NetworkTimeouts&)>;
job::PlanSources JobPlanSources(std::shared_ptr<const ConnectionCatalog> catalog, const job::PrinterSettings& run,
                                const GivenLimits& given, std::function<bool()> keepGoing,
                                ResolvedHook resolved = {});

}  // namespace quav::session
