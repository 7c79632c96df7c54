/*
 * Registers the system-specific subcommands for Linux, here just udev-rule.
 */
#include "cli/cli_options.h"

namespace quav::cli {

void AddSystemCommands(CLI::App& app, GlobalOptions& options, const SelectRunner& select)
{
    AddUdevRuleCommand(app, options, select);
}

}  // namespace quav::cli
