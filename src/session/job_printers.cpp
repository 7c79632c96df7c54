/*
 * Gives a job's plan check the callbacks that look up its printers and fonts. For each printer,
 * the port callback made by JobPlanSources works out time-outs, runs ResolveJobPrinter over the
 * catalog and may tell the hook which connection was reached. The font callback reads the
 * installed list at its first call and answers later calls from that reading. WantAnnounced
 * belongs before these look-ups, since it registers names and UUIDs with the browse they share.
 */
#include "session/job_printers.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "session/font_to_send.h"
#include "session/port_choice.h"
#include "connection/announced_connection.h"
#include "fonts/font_list.h"
#include "registry/registry_view.h"
#include "text/utf8_path.h"

namespace quav::session {

job::ResolvedPort ResolveJobPrinter(const job::JobPrinter& printer, const ConnectionCatalog& catalog,
                                    NetworkTimeouts network, std::optional<Connection>* reached)
{
    job::ResolvedPort resolved;
    PortChoice choice = ResolvePort(printer.port, catalog, network, printer.uuid);
    // Set before the checks below, so a caller gets the connection even when the device proves
    // unusable; it stays empty when ResolvePort refused the port.
    if (reached)
        *reached = choice.connection;
    if (!choice.ok()) {
        resolved.error = choice.error;
        // Usage is also the value PortChoice starts with, so it is not passed on and
        // resolved.reason keeps its own default; HostUnknown, for example, is copied.
        if (choice.reason != FailureReason::Usage)
            resolved.reason = choice.reason;
        return resolved;
    }
    if (!choice.unusable.empty()) {
        // A run would fail this printer as it opens, after the others had
        // their sends: the check refuses the job instead.
        resolved.reason = FailureReason::NotAPort;
        resolved.error = choice.unusable;
        return resolved;
    }
    resolved.setup = std::move(choice.setup);
    // The list must hold at least one identity, as front() and begin() + 1 rely on it. With {A, B,
    // C}, device is A and alsoReaches is {B, C}; with {A} alone, alsoReaches is empty.
    std::vector<std::string> identities = catalog.DeviceIdentities(*choice.connection);
    resolved.device = identities.front();
    resolved.alsoReaches.assign(identities.begin() + 1, identities.end());
    resolved.label = choice.connection->Name();
    return resolved;
}

void WantAnnounced(const job::JobFile& job, const std::vector<std::string>& only, const ConnectionCatalog& catalog)
{
    for (const job::JobPrinter& printer : job.printers) {
        if (!only.empty() && std::find(only.begin(), only.end(), printer.name) == only.end())
            continue;
        if (IsAnnouncedPort(printer.port))
            catalog.Browse().WantInstance(printer.port.substr(std::string(kAnnouncedPortPrefix).size()));
        if (!printer.uuid.empty())
            catalog.Browse().WantUuid(printer.uuid);
        // A port may also be the name of a network entry that carries its own UUID. Both names go
        // through ConnectionNameKey, as a raw comparison could miss spellings that share a key.
        for (const NetworkPrinter& named : catalog.settings().networkPrinters)
            if (!named.uuid.empty() && ConnectionNameKey(named.name) == ConnectionNameKey(printer.port))
                catalog.Browse().WantUuid(named.uuid);
    }
}

std::function<job::FoundFont(const std::string&)> JobFontFinder(const Settings& settings)
{
    struct Listed {
        bool read = false;
        std::optional<std::vector<FontRow>> rows;
        std::string error;
    };
    // Shared, because std::function copies its closure: every copy of the finder then uses the
    // same reading of the list.
    auto listed = std::make_shared<Listed>();
    const std::string encoding = settings.fontNameEncoding;
    return [listed, encoding](const std::string& name) {
        job::FoundFont found;
        if (!listed->read) {
            // Set before the attempt, so a failed reading is remembered and not tried again for
            // the next font name.
            listed->read = true;
            try {
                auto source = MakeSystemFontSource();
                listed->rows = BuildFontList(*source);
                if (!listed->rows)
                    listed->error = source->WhyNotOpened();
            } catch (const RegistryReadError& error) {
                listed->error = error.what();
            }
        }
        // Rows without a value mean the list could not be read; a list that was read but is empty
        // goes on to FindFontToSend.
        if (!listed->rows) {
            found.reason = FailureReason::FontsUnlisted;
            found.error = std::string(kCantOpenFont) + ": the system's list of installed fonts could not be read" +
                          (listed->error.empty() ? "" : " (" + listed->error + ")");
            return found;
        }
        return FindFontToSend(*listed->rows, name, encoding);
    };
}

job::PlanSources JobPlanSources(std::shared_ptr<const ConnectionCatalog> catalog, const job::PrinterSettings& run,
                                const GivenLimits& given, std::function<bool()> keepGoing, ResolvedHook resolved)
{
    job::PlanSources sources;
    const NetworkTimeouts network = NetworkTimeoutsOf(given.netTimeoutSeconds, keepGoing);
    // Everything is captured by value, since the callback outlives this call; the shared pointer
    // keeps the catalog alive for it.
    sources.resolvePort = [catalog, network, run, given, resolved](const job::JobPrinter& printer,
                                                                  std::function<bool()> keepWaiting) {
        NetworkTimeouts timeouts = network;
        timeouts.connect = timeouts.close = NetTimeoutOf(printer, run, given);
        // A wait goes on only while both the check and the run agree; either one saying no ends
        // it.
        timeouts.keepWaiting = [keepWaiting, stop = network.keepWaiting] { return keepWaiting() && stop(); };
        std::optional<Connection> reached;
        job::ResolvedPort port = ResolveJobPrinter(printer, *catalog, timeouts, &reached);
        if (reached && resolved) {
            // What the check waited on is gone by the time a probe comes.
            NetworkTimeouts later = timeouts;
            later.keepWaiting = network.keepWaiting;
            resolved(printer, *reached, later);
        }
        return port;
    };
    sources.findFont = JobFontFinder(catalog->settings());
    // Moved only here, after NetworkTimeoutsOf above has taken its copy.
    sources.keepGoing = std::move(keepGoing);
    return sources;
}

}  // namespace quav::session
