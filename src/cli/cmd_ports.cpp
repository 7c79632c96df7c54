// Placeholder: the ports listing is being written alongside the Linux back end.
#include "cli/cli_options.h"

namespace quav::cli {

void AddPortCommands(CLI::App&, GlobalOptions&, const SelectRunner&) {}

}  // namespace quav::cli
