// Placeholder: the font commands are being written alongside the font list.
#include "cli/cli_options.h"

namespace quav::cli {

void AddFontCommands(CLI::App&, GlobalOptions&, const SelectRunner&) {}

}  // namespace quav::cli
