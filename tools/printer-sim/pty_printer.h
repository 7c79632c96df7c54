#pragma once

#include <string>

#include "item_report.h"

namespace quav::sim {

// A live test printer: a pseudo-terminal whose other end is linked at `link`,
// read until SIGINT/SIGTERM or until the reporter has had its items. Returns
// the exit code: 0 all well-formed, 1 some malformed, 2 could not set up.
int RunPtyPrinter(const std::string& link, ItemReporter& reporter);

}  // namespace quav::sim
