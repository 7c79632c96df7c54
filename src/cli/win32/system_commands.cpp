#include "cli/cli_options.h"

namespace quav::cli {

// The printer class drivers give every user access to USB printers, so there
// is no rule to install.
void AddSystemCommands(CLI::App&, GlobalOptions&, const SelectRunner&) {}

}  // namespace quav::cli
