#pragma once

#include <cstdint>
#include <string>

#include "item_report.h"

namespace quav::sim {

// A live test printer: a pseudo-terminal whose other end is linked at `link`,
// read until SIGINT/SIGTERM or until the reporter has had its items, taking
// at most `rate` bytes per second (0: as fast as they come). Returns the exit
// code: 0 all well-formed, 1 some malformed or nothing arrived at all, 2
// could not set up.
int RunPtyPrinter(const std::string& link, std::uint64_t rate, ItemReporter& reporter);

}  // namespace quav::sim
