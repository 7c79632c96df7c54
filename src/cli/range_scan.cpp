#include "cli/range_scan.h"

#include <iostream>

#include "cli/cli_run.h"
#include "cli/port_choice.h"
#include "cli/terminal_host.h"
#include "cli/terminal_os.h"
#include "download/seconds_text.h"
#include "net/network_address.h"
#include "net/range_scan.h"

namespace quav::cli {
namespace {

// What the whole scan may take, said before it starts: a wide range of
// silent addresses takes more than one time-out, and nobody should have to
// guess how many.
std::string Bound(std::uint64_t count, std::size_t window, std::chrono::milliseconds timeout)
{
    const std::uint64_t waves = WavesOf(count, window);
    const std::string each = SecondsText(timeout);
    if (waves <= 1)
        return "at most " + each;
    return "at most " + std::to_string(waves) + " x " + each + ", " + std::to_string(window) + " at once";
}

std::string ProgressText(const AddressRange& range, const ScanProgress& progress, const std::string& bound)
{
    return "Scanning " + range.Text() + " port " + std::to_string(kRawPrintPort) + ": " +
           std::to_string(progress.tried) + " of " + std::to_string(progress.total) + " tried, " +
           std::to_string(progress.found) + " found (" + bound + ")";
}

}  // namespace

int RunRangeScan(CliRun& run, const std::string& text, bool force)
{
    std::string error;
    const std::optional<AddressRange> range = ParseAddressRange(text, error);
    if (range)
        error = RefuseRangeWidth(*range, force);
    if (!error.empty()) {
        run.Fail(FailureReason::Usage, "Bad --scan range", error);
        return 2;
    }

    const bool json = run.options().json;
    const bool live = StderrIsTerminal() && !run.options().quiet && !json;
    ScanOptions options;
    options.port = kRawPrintPort;
    options.timeout = NetworkTimeoutsOf(run.options()).connect;
    options.window = ScanWindow();
    options.keepGoing = [] { return !TerminalHost::interrupted; };
    const std::string bound = Bound(range->Count(), options.window, options.timeout);
    if (live)
        options.onProgress = [&](const ScanProgress& progress) {
            DrawProgressLine(ProgressText(*range, progress, bound));
        };
    const ScanResult result = ScanRange(*range, options);
    if (live)
        ClearProgressLine();

    for (const std::uint32_t address : result.accepted) {
        const std::string numbers = Ipv4Text(address);
        const std::string portName = NetworkAddress{numbers, kRawPrintPort}.Text();
        if (json)
            run.EmitJson(Json{{"kind", "address"}, {"port_name", portName}, {"address", numbers}, {"port", kRawPrintPort}});
        else
            std::cout << portName << '\n';
    }
    std::cout.flush();
    run.AddResultFields(Json{{"found", result.accepted.size()}, {"tried", result.tried}});
    if (!json && !run.options().quiet) {
        std::cerr << "Tried " << result.tried << " of " << range->Count() << " addresses of " << range->Text()
                  << " at port " << kRawPrintPort << " (" << bound << "): " << result.accepted.size()
                  << " accepted, " << result.refused << " refused, " << result.silent << " no answer";
        if (result.failed != 0)
            std::cerr << ", " << result.failed << " failed (" << result.failure << ")";
        std::cerr << '\n';
    }
    if (result.cancelled) {
        run.Fail(FailureReason::Cancelled, "Scan cancelled",
                 std::to_string(result.tried) + " of " + std::to_string(range->Count()) + " addresses tried");
        return 1;
    }
    return 0;
}

}  // namespace quav::cli
