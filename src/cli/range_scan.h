#pragma once

#include <string>

namespace quav::cli {

class CliRun;

// `quav discover --scan CIDR`: tries the raw print port on every address of
// the range at once, bounded by one --net-timeout, and lists each that
// accepted. `force` lifts the limit on the range's size. Returns the exit code.
int RunRangeScan(CliRun& run, const std::string& range, bool force);

}  // namespace quav::cli
