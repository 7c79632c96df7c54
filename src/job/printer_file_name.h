#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quav::job {

// Why a printer's name cannot stand, as it is, for the name of a file on
// any system a job's files may be carried to; empty when it can.
std::string WhyNotAFileName(std::string_view name);

// Every printer name among `names` that cannot be a file name, and every two
// that name one file on a system that ignores case: one line each, naming
// the printer and why.
std::vector<std::string> FileNameProblems(const std::vector<std::string>& names);

}  // namespace quav::job
