/*
 * Browses for network printers for a set time and prints what it found as JSON lines, TOML or
 * plain text, or hands over to a range scan when one is asked for. AddDiscoverCommand only binds
 * the options and passes on a runner; Discover works later, from the parsed values. When the user
 * stops the browse, the printers found so far are still listed before the run ends as cancelled.
 */
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/discover_listing.h"
#include "session/discover_toml.h"
#include "cli/range_scan.h"
#include "cli/terminal_host.h"
#include "cli/terminal_os.h"
#include "cli/terminal_text.h"
#include "discovery/service_browser.h"
#include "download/seconds_text.h"

namespace quav::cli {
namespace {

struct DiscoverOptions {
    double seconds = 3;
    bool asNetwork = false;
    bool asPrinters = false;
    std::string scan;
    bool force = false;
};

// Returns an empty string for a good value and the complaint otherwise, as CLI11 validators do.
// The count of characters used refuses trailing text: "3s" parses as 3 with one character used of
// two. 0 is refused, 60 accepted.
std::string CheckBrowseSeconds(const std::string& text)
{
    const std::string problem = "must be a number of seconds above 0 and at most 60";
    try {
        std::size_t used = 0;
        const double seconds = std::stod(text, &used);
        if (used != text.size() || !std::isfinite(seconds) || seconds <= 0 || seconds > 60)
            return problem;
    } catch (const std::exception&) {
        return problem;
    }
    return {};
}

int Discover(CliRun& run, const DiscoverOptions& options)
{
    if (!options.scan.empty())
        return RunRangeScan(run, options.scan, options.force);
    // Loaded before the browse, so that a bad settings file ends the run at once and not after the
    // wait.
    const Settings* settings = run.settings();
    if (!settings)
        return 1;
    const bool json = run.options().json;

    const bool showLooking = !json && !run.options().quiet && StderrIsTerminal();
    if (showLooking)
        DrawProgressLine("Looking for network printers for " + SecondsText(options.seconds) + "\xE2\x80\xA6");
    const std::unique_ptr<ServiceBrowser> browser = MakeSystemServiceBrowser();
    // The time is rounded to whole milliseconds: 0.25 seconds gives 250.
    const BrowseResult browse =
        BrowseAnnouncedPrinters(*browser, std::chrono::milliseconds(std::llround(options.seconds * 1000)),
                                [] { return !TerminalHost::interrupted; });
    if (showLooking)
        ClearProgressLine();
    // Read once, so that the time shown and the exit code agree even if the user stops the run
    // while it prints.
    const bool stopped = TerminalHost::interrupted;
    // Say the time asked for, unless the browse ended before it.
    const double seconds = browse.status.ok() && !stopped
                               ? options.seconds
                               : std::chrono::duration<double>(browse.browsed).count();
    const DiscoverView view{browse, seconds, settings->networkPrinters};

    // JSON comes first: with --json the two table options change nothing in the output.
    if (json) {
        for (const Json& line : DiscoverJson(view))
            run.EmitJson(line);
    } else if (options.asNetwork || options.asPrinters) {
        // The leading # makes this line a TOML comment, so it can stay when the output is saved to
        // a file.
        std::cout << "# Found by quav discover in " << SecondsText(seconds) << " (" << kRawPrinterServiceType
                  << "): " << browse.printers.size() << " printer(s)\n";
        std::cout << (options.asNetwork ? session::NetworkTable(browse.printers, *settings)
                                        : session::PrinterBlocks(browse.printers));
    } else {
        std::cout << DiscoverText(view);
    }
    // Added ahead of the returns below, so that a stopped or failed browse reports its count too.
    run.AddResultFields(Json{{"found", browse.printers.size()}});

    if (stopped) {
        run.Fail(FailureReason::Cancelled, "Cancelled", "Stopped while browsing for network printers.");
        return 1;
    }
    switch (browse.status.kind) {
    case BrowseStatus::Kind::Browsed:
        return 0;
    case BrowseStatus::Kind::NoService:
        // Nothing here can browse: no failure of this run, and the printers
        // named in the settings are listed all the same.
        if (!json)
            std::cerr << "quav: " << EscapeControls(browse.status.text) << '\n';
        return 0;
    case BrowseStatus::Kind::Failed:
        run.Fail(FailureReason::OpenFailed, "Browsing for network printers failed", browse.status.text);
        return 1;
    }
    return 1;
}

}  // namespace

void AddDiscoverCommand(CLI::App& app, GlobalOptions&, const SelectRunner& select)
{
    // The options are bound by reference and filled in by the parse, after this function has
    // returned; the shared pointer held by the callback keeps them alive until the runner reads
    // them.
    auto options = std::make_shared<DiscoverOptions>();
    CLI::App* discover = app.add_subcommand(
        "discover",
        "Find the network printers that announce themselves (DNS-SD, _pdl-datastream._tcp), one row per printer, "
        "without connecting to any");
    discover->add_option("--time", options->seconds, "how long to browse")
        ->type_name("SECONDS")
        ->capture_default_str()
        ->check(CLI::Validator(CheckBrowseSeconds, ""));
    CLI::Option* asNetwork = discover->add_flag(
        "--as-network", options->asNetwork,
        "print a [network] table for the settings file, each printer at the address it was found at");
    CLI::Option* asPrinters = discover->add_flag(
        "--as-printers", options->asPrinters,
        "print [[printer]] blocks for a job file, each port dnssd:INSTANCE and its uuid where announced");
    asNetwork->excludes(asPrinters);
    CLI::Option* scan = discover->add_option(
        "--scan", options->scan,
        "instead of browsing, try the raw print port on every address of the range (routed sites without multicast)");
    scan->type_name("CIDR");
    CLI::Option* force = discover->add_flag("--force", options->force, "let --scan try a range of any size");
    force->needs(scan);
    scan->excludes(asNetwork)->excludes(asPrinters);
    discover->callback([select, options] { select([options](CliRun& run) { return Discover(run, *options); }); });
}

}  // namespace quav::cli
