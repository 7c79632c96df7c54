/*
 * Checks whether a plan's printers can be reached before anything is sent. Worker threads each
 * take the next untested printer and fill that printer's own row; once they have joined, a single
 * thread reads the rows, so just the counter needs to be atomic. Each probe's state is turned into
 * a failure reason, and from there on a printer counts as answering exactly when its reason is
 * None. The rows stay in the plan's order, whichever probe ends first, and the listing, the result
 * fields and the failure are built from them.
 */
#include "cli/cmd_job_probe.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/terminal_text.h"
#include "connection/system_connections.h"
#include "discovery/system_usb_printers.h"
#include "discovery/usb_printer_rules.h"
#include "download/port_failure_reason.h"

namespace quav::cli {
namespace {

// Probes at once: a printer that does not answer holds its probe for the
// whole --net-timeout, so a fleet up to this size takes one time-out; a
// larger one takes one more for each such share of it.
constexpr std::size_t kMostAtOnce = 256;

// The printer pointer leads into the plan, which must outlive the row.
struct PrinterProbe {
    const job::PlannedPrinter* printer = nullptr;
    PortProbe probe;
    FailureReason reason = FailureReason::None;
};

// A null connection gives a failed probe instead of a crash: ProbeAll passes one for a port that
// has no entry in the targets.
PortProbe ProbeOne(const Connection* connection, const ConnectionCatalog& catalog, const NetworkTimeouts& network)
{
    if (!connection)
        return {PortState::Failed, "the port resolved to no connection"};
    if (connection->type == ConnectionType::Usb && connection->target.empty()) {
        // USB opens the printer it finds at the moment of opening.
        const FoundUsbPrinter found = FindSystemUsbPrinter(catalog.settings().usbVendorId);
        if (found.node.empty())
            return {PortState::Missing, "no USB printer of vendor " + catalog.settings().usbVendorId + ", product " +
                                            std::string(kUsbPrinterProductId) + " is present"};
        return ProbeSystemPort(found.node);
    }
    return ProbeConnection(catalog, *connection, network);
}

// Describes the probe as a failure to open the port, so that ReasonOfPortFailure picks the code
// and no second table of reasons is kept here.
FailureReason ReasonOf(const PortProbe& probe)
{
    if (probe.state == PortState::Ok)
        return FailureReason::None;
    PortFailure failure;
    failure.kind = PortFailure::Kind::OpenFailed;
    failure.cause = probe.state;
    failure.network = probe.network;
    return ReasonOfPortFailure(failure);
}

std::vector<PrinterProbe> ProbeAll(const job::Plan& plan, const std::map<std::string, ProbeTarget>& targets,
                                   const ConnectionCatalog& catalog)
{
    std::vector<PrinterProbe> probes;
    // All rows are added before a thread starts: a later push_back could move them while a worker
    // writes to one.
    for (const job::PlannedPrinter& printer : plan.printers)
        probes.push_back({&printer, {}, FailureReason::None});
    // Each worker takes the next printer; every probe fills a row of its own.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The counter gives each index to a single worker, and a worker ends when its index is
        // past the last row. With 300 printers and 256 workers, the 44 left over go to whichever
        // workers are free first.
        for (std::size_t i = next++; i < probes.size(); i = next++) {
            const auto found = targets.find(probes[i].printer->port);
            probes[i].probe = found == targets.end() ? ProbeOne(nullptr, catalog, {})
                                                     : ProbeOne(&found->second.connection, catalog, found->second.network);
            probes[i].reason = ReasonOf(probes[i].probe);
        }
    };
    {
        // The end of this block joins the workers, so every probe is done before the rows are
        // returned.
        std::vector<std::jthread> workers;
        for (std::size_t i = 0; i < std::min(kMostAtOnce, probes.size()); ++i) {
            try {
                workers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // no more threads to be had: those there are share the rest
            }
        }
        // With no thread to be had, the printers are probed here in turn; for an empty plan the
        // work ends at once.
        if (workers.empty())
            work();
    }
    return probes;
}

}  // namespace

int ProbeJobPrinters(CliRun& run, const job::Plan& plan, const std::map<std::string, ProbeTarget>& targets,
                     const ConnectionCatalog& catalog)
{
    const std::vector<PrinterProbe> probes = ProbeAll(plan, targets, catalog);
    const std::size_t answering = static_cast<std::size_t>(
        std::count_if(probes.begin(), probes.end(), [](const PrinterProbe& p) { return p.reason == FailureReason::None; }));
    const std::string count = std::to_string(answering) + " of " + std::to_string(probes.size()) + " printers answer";

    if (run.options().json) {
        for (const PrinterProbe& p : probes)
            run.EmitJson(Json{{"kind", "probe"},
                              {"printer", p.printer->name},
                              {"port", p.printer->port},
                              {"answers", p.reason == FailureReason::None},
                              {"reason", FailureReasonCode(p.reason)},
                              {"detail", p.reason == FailureReason::None ? "" : p.probe.detail}});
    } else {
        std::cout << count << '\n';
        std::size_t nameWidth = 0;
        std::size_t codeWidth = 0;
        for (const PrinterProbe& p : probes) {
            if (p.reason == FailureReason::None)
                continue;
            nameWidth = std::max(nameWidth, DisplayWidth(p.printer->name));
            codeWidth = std::max(codeWidth, FailureReasonCode(p.reason).size());
        }
        for (const PrinterProbe& p : probes)
            if (p.reason != FailureReason::None)
                std::cout << "  " << Column(p.printer->name, nameWidth)
                          << Column(std::string(FailureReasonCode(p.reason)), codeWidth)
                          << EscapeControls(p.probe.detail) << '\n';
        std::cout.flush();
    }
    // Added before the return below, so the counts are in the result whether or not all printers
    // answer. A plan without printers gives 0 of 0 and counts as success.
    run.AddResultFields(Json{{"answering", answering}, {"printers", probes.size()}});
    if (answering == probes.size())
        return 0;

    std::string detail;
    FailureReason first = FailureReason::None;
    for (const PrinterProbe& p : probes) {
        if (p.reason == FailureReason::None)
            continue;
        // The first failing printer in plan order gives the whole command its reason; the detail
        // names each failing one on a line of its own.
        if (first == FailureReason::None)
            first = p.reason;
        detail += (detail.empty() ? "" : "\n") + p.printer->name + ": " + std::string(FailureReasonCode(p.reason));
    }
    run.Fail(first, std::to_string(probes.size() - answering) + " of " + std::to_string(probes.size()) +
                        " printers do not answer",
             detail);
    return 1;
}

}  // namespace quav::cli
