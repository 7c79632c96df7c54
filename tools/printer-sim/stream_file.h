#pragma once

#include <string>

#include "item_report.h"

namespace quav::sim {

// Reads a whole stream from `path` ("" or "-" for standard input) and reports
// its items. Returns the exit code: 0 all well-formed, 1 some malformed or the stream empty, 2
// the stream could not be read (said on stderr, naming the file).
int RunStreamFile(const std::string& path, ItemReporter& reporter);

}  // namespace quav::sim
