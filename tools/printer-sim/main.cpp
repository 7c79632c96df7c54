#include <cstdint>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "item_report.h"
#include "quav/version.h"
#include "pty_printer.h"
#include "standard_streams.h"
#include "tcp_printer.h"
#include "stream_file.h"
#include "text/utf8_main.h"

int Utf8Main(int argc, char** argv)
{
    CLI::App app{"Test printer: reads what the download tool sends and reports each item it recognises.",
                 "quav-printer-sim"};
    bool json = false;
    std::string file;
    std::string link;
    std::uint64_t count = 0;
    std::string listen;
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
    app.add_option("--stall-after", network.stallAfter, "With --listen: stop reading a connection after N bytes")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->needs(listening);
    app.add_option("--reset-after", network.resetAfter, "With --listen: reset a connection after N bytes")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->needs(listening);
    app.add_option("--record", network.record, "With --listen: keep every byte received in FILE")
        ->type_name("FILE")
        ->needs(listening);
    app.add_option("--count", count, "Stop after N items")->type_name("N")->check(CLI::PositiveNumber);
    app.add_option("FILE", file, "Stream to read; standard input when absent or -")->excludes(pty)->excludes(listening);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    if (listening->count() > 0) {
        std::string error;
        if (!quav::sim::ParseListenAddress(listen, network, error)) {
            std::fprintf(stderr, "quav-printer-sim: --listen %s\n", error.c_str());
            return 2;
        }
    }

    quav::sim::UseBinaryStandardStreams();
    const bool live = !link.empty() || pty->count() > 0 || listening->count() > 0;
    quav::sim::ItemReporter reporter(stdout, json, live, count);
    int rc = 0;
    if (listening->count() > 0)
        rc = quav::sim::RunTcpPrinter(network, reporter);
    else if (live)
        rc = quav::sim::RunPtyPrinter(link, reporter);
    else
        rc = quav::sim::RunStreamFile(file, reporter);
    std::fflush(stdout);
    return rc;
}
