#pragma once

#include <functional>
#include <string>

#include <CLI/CLI.hpp>

namespace quav::cli {

// Options every subcommand shares.
struct GlobalOptions {
    std::string port = "USB";
    std::string trace;
    std::string config;
    bool json = false;
    bool quiet = false;
    double ctsTimeoutSeconds = 30;
    double stallTimeoutSeconds = 60;
    double netTimeoutSeconds = 10;
    // Whether each time-out was given, not just left at its default: a
    // job's [run] gives way to the one given only.
    bool ctsTimeoutGiven = false;
    bool stallTimeoutGiven = false;
    bool netTimeoutGiven = false;
    std::string usbVendor;
};

class CliRun;

// What a subcommand does once the command line has been parsed. Returns the
// process exit code: 0 success, 1 failure (2 is kept for usage errors).
using CommandRunner = std::function<int(CliRun&)>;

// Each group of subcommands adds itself to the app; `select` records which
// runner the parsed command line chose.
using SelectRunner = std::function<void(CommandRunner)>;

void AddSendCommands(CLI::App& app, GlobalOptions& options, const SelectRunner& select);
void AddPortCommands(CLI::App& app, GlobalOptions& options, const SelectRunner& select);
void AddDiscoverCommand(CLI::App& app, GlobalOptions& options, const SelectRunner& select);
void AddFontCommands(CLI::App& app, GlobalOptions& options, const SelectRunner& select);
void AddJobCommands(CLI::App& app, GlobalOptions& options, const SelectRunner& select);
void AddUdevRuleCommand(CLI::App& app, GlobalOptions& options, const SelectRunner& select);
// The commands only this system has (udev-rule on Linux).
void AddSystemCommands(CLI::App& app, GlobalOptions& options, const SelectRunner& select);

}  // namespace quav::cli
