#include <cstdint>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "item_report.h"
#include "process/process_start.h"
#include "quav/version.h"
#include "pty_printer.h"
#include "standard_streams.h"
#include "stream_file.h"

namespace {

int Run(int argc, char** argv)
{
    CLI::App app{"Test printer: reads what the download tool sends and reports each item it recognises.",
                 "quav-printer-sim"};
    bool json = false;
    std::string file;
    std::string link;
    std::uint64_t count = 0;
    app.set_version_flag("--version", std::string("quav-printer-sim ") + quav::kVersion);
    app.add_flag("--json", json, "One JSON object per line for each item");
    CLI::Option* pty =
        app.add_option("--pty", link, "Be a live printer on a pseudo-terminal linked at LINK")->type_name("LINK");
    app.add_option("--count", count, "Stop after N items")->type_name("N")->check(CLI::PositiveNumber);
    app.add_option("FILE", file, "Stream to read; standard input when absent or -")->excludes(pty);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    quav::sim::UseBinaryStandardStreams();
    const bool live = !link.empty() || pty->count() > 0;
    quav::sim::ItemReporter reporter(stdout, json, live, count);
    const int rc = live ? quav::sim::RunPtyPrinter(link, reporter) : quav::sim::RunStreamFile(file, reporter);
    std::fflush(stdout);
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    return quav::RunProgram("quav-printer-sim", Run, argc, argv);
}
