#include <cmath>
#include <iostream>
#include <string>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/terminal_host.h"
#include "cli/terminal_os.h"
#include "quav/version.h"
#include "text/utf8_main.h"

namespace {

// A CLI11 check: an empty result accepts the value, any other text is the error shown.
std::string CheckSeconds(std::string& text)
{
    const std::string problem = "must be a number of seconds above 0 and at most 86400";
    try {
        std::size_t used = 0;
        const double seconds = std::stod(text, &used);
        // std::stod stops at the first character it cannot use, so "5s" gives 5 with one of two
        // characters used and is refused. It also reads "nan", which would pass both range
        // comparisons, hence the isfinite test.
        if (used != text.size() || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400)
            return problem;
    } catch (const std::exception&) {
        return problem;
    }
    return {};
}

}  // namespace

int Utf8Main(int argc, char** argv)
{
    using namespace quav::cli;

    UseBinaryStandardStreams();
    GlobalOptions options;
    CLI::App app{"Send firmware, files, fonts and set-up commands to KORVA and QUAV label printers.", "quav"};
    app.set_version_flag("--version", std::string("quav ") + quav::kVersion);
    app.fallthrough();
    app.require_subcommand(1);
    app.add_option("-p,--port", options.port,
                   "USB (default), LPT1, COM1..COM8 (\"COM3 115200\" too), a device path, tcp:HOST[:PORT] "
                   "(a network printer, port 9100 unless given), a [network] name from the settings, or file:PATH "
                   "(write the stream to PATH: a dry run)")
        ->type_name("PORT")
        ->capture_default_str();
    app.add_option("--trace", options.trace,
                   "record every port write (\"write N HEX\") and pause (\"pause MS\") to FILE, in order")
        ->type_name("FILE");
    app.add_option("--config", options.config, "settings file instead of the default")->type_name("FILE");
    app.add_flag("--json", options.json, "one JSON object per line: progress events, then the result");
    app.add_flag("-q,--quiet", options.quiet, "no progress bar");
    app.add_option("--cts-timeout", options.ctsTimeoutSeconds,
                   "without a terminal, give up once a serial printer has held clear-to-send off this long")
        ->type_name("SECONDS")
        ->capture_default_str()
        ->check(CLI::Validator(CheckSeconds, ""));
    app.add_option("--stall-timeout", options.stallTimeoutSeconds,
                   "without a terminal, give up once the printer has taken no data this long")
        ->type_name("SECONDS")
        ->capture_default_str()
        ->check(CLI::Validator(CheckSeconds, ""));
    app.add_option("--usb-vendor", options.usbVendor,
                   "the printer maker's USB vendor id for this run (four hexadecimal digits), instead of "
                   "usb_vendor_id in the settings and QUAV_USB_VENDOR_ID")
        ->type_name("XXXX");
    app.add_option("--net-timeout", options.netTimeoutSeconds,
                   "network printers: how long to wait for the connection, and for the printer to take the last "
                   "data and close its side")
        ->type_name("SECONDS")
        ->capture_default_str()
        ->check(CLI::Validator(CheckSeconds, ""));

    CommandRunner runner;
    const SelectRunner select = [&runner](CommandRunner chosen) { runner = std::move(chosen); };
    AddSendCommands(app, options, select);
    AddPortCommands(app, options, select);
    AddDiscoverCommand(app, options, select);
    AddFontCommands(app, options, select);
    AddSystemCommands(app, options, select);
    AddJobCommands(app, options, select);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return ConcludeUsageError(argc, argv, e.what());
    }

    options.ctsTimeoutGiven = app.get_option("--cts-timeout")->count() > 0;
    options.stallTimeoutGiven = app.get_option("--stall-timeout")->count() > 0;
    options.netTimeoutGiven = app.get_option("--net-timeout")->count() > 0;
    CatchInterrupts();
    CliRun run(options);
    const int exitCode = run.Conclude(runner ? runner(run) : 2);
    if (!(std::cout << std::flush)) {
        // The reader of the output went away; the send itself was not stopped for it.
        std::cerr << "quav: some output was lost: standard output was closed before the end\n";
    }
    return exitCode;
}
