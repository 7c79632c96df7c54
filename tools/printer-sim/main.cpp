/*
 * Reads the command line, picks one source of data and returns that source's result as the exit
 * code. The source is a TCP port, a pseudo-terminal or a file or standard input, and the options
 * exclude each other so that at most one is asked for. All three report to the same ItemReporter,
 * which writes to standard output, while messages go to standard error. Option values are bound to
 * local variables during parsing and copied into the network options afterwards.
 */
#include <cstdint>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "item_report.h"
#include "number_option.h"
#include "quav/version.h"
#include "pty_printer.h"
#include "standard_streams.h"
#include "tcp_printer.h"
#include "stream_file.h"
#include "text/utf8_main.h"

namespace {

// A whole number of at least `least`; its error says in words what is allowed.
CLI::Validator WholeNumber(std::uint64_t least, const std::string& unit)
{
    // CLI11 takes an empty string from the function as accepted and any other as the error
    // message. The lambda holds copies, since it runs after this call has returned.
    return CLI::Validator(
        [least, unit](std::string& text) { return quav::sim::WholeNumberProblem(text, least, unit); }, "", "");
}

}  // namespace

int Utf8Main(int argc, char** argv)
{
    CLI::App app{"Test printer: reads what the download tool sends and reports each item it recognises.",
                 "quav-printer-sim"};
    bool json = false;
    std::string file;
    std::string link;
    std::uint64_t count = 0;
    std::string listen;
    std::uint64_t stallAfter = 0;
    std::uint64_t resetAfter = 0;
    std::uint64_t rate = 0;
    quav::sim::ListenOptions network;
    app.set_version_flag("--version", std::string("quav-printer-sim ") + quav::kVersion);
    app.add_flag("--json", json, "One JSON object per line for each item");
    CLI::Option* pty =
        app.add_option("--pty", link, "Be a live printer on a pseudo-terminal linked at LINK")->type_name("LINK");
    CLI::Option* listening =
        app.add_option("--listen", listen,
                       "Be a live network printer on a TCP port: [ADDR:]PORT, 127.0.0.1 unless ADDR is given "
                       "([::1]:PORT for IPv6); port 0 takes any free port, told on stderr")
            ->type_name("[ADDR:]PORT")
            ->excludes(pty);
    CLI::Option* stall =
        app.add_option("--stall-after", stallAfter,
                       "With --listen: stop reading a connection after N bytes (0: take nothing at all)")
            ->type_name("N")
            ->check(WholeNumber(0, "bytes"))
            ->needs(listening);
    CLI::Option* reset =
        app.add_option("--reset-after", resetAfter,
                       "With --listen: reset a connection after N bytes (0: as soon as it is accepted)")
            ->type_name("N")
            ->check(WholeNumber(0, "bytes"))
            ->needs(listening);
    CLI::Option* paced = app.add_option("--rate", rate,
                                        "With --listen or --pty: take data no faster than this, as a line or "
                                        "printer of that speed does (115200 8N1 is 11520)")
                             ->type_name("BYTES_PER_SECOND")
                             ->check(WholeNumber(1, "bytes per second"));
    app.add_option("--record", network.record, "With --listen: keep every byte received in FILE")
        ->type_name("FILE")
        ->needs(listening);
    app.add_option("--count", count, "Stop after N items")->type_name("N")->check(WholeNumber(1, ""));
    app.add_option("FILE", file, "Stream to read; standard input when absent or -")->excludes(pty)->excludes(listening);
    try {
        app.parse(argc, argv);
        // needs() would demand both options, while either one will do here, so the rule is checked
        // by hand. Throwing inside the try gives it the same handling as the parser's own errors.
        if (paced->count() > 0 && pty->count() == 0 && listening->count() == 0)
            throw CLI::ValidationError("--rate", "paces a live printer: give --listen or --pty too");
    } catch (const CLI::ParseError& e) {
        // --help and --version also arrive here as a ParseError, with exit code 0. Other codes
        // become 2, which keeps usage errors apart from the 1 of a failed verdict.
        return app.exit(e) == 0 ? 0 : 2;
    }

    if (listening->count() > 0) {
        std::string error;
        if (!quav::sim::ParseListenAddress(listen, network, error)) {
            std::cerr << "quav-printer-sim: --listen " << error << '\n';
            return 2;
        }
    }
    // Copied only when the option was given, because 0 is a real limit here and cannot stand for
    // "not set".
    if (stall->count() > 0)
        network.stallAfter = stallAfter;
    if (reset->count() > 0)
        network.resetAfter = resetAfter;
    network.rate = rate;

    quav::sim::UseBinaryStandardStreams();
    // Counting the option as well as testing the link keeps --pty with an empty LINK from falling
    // through to standard input. A live run flushes each line, so a reader sees items as they
    // arrive.
    const bool live = !link.empty() || pty->count() > 0 || listening->count() > 0;
    // Without --count the value stays 0, which the reporter takes as no limit; the option itself
    // refuses 0.
    quav::sim::ItemReporter reporter(std::cout, json, live, count);
    int rc = 0;
    if (listening->count() > 0)
        rc = quav::sim::RunTcpPrinter(network, reporter);
    else if (live)
        rc = quav::sim::RunPtyPrinter(link, rate, reporter);
    else
        rc = quav::sim::RunStreamFile(file, reporter);
    std::cout.flush();
    return rc;
}
