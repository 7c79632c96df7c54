#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/job_file.h"

namespace quav::job {

// Why a printer name cannot be used; nothing when it can.
std::optional<std::string> PrinterNameProblem(const std::string& name);

// A list file's text from disk, refused when it is no plain file or is
// larger than a job file may be. Throws JobFileError naming the file.
std::string ReadListFile(const std::filesystem::path& path);

// The printers of a CSV table whose header row names its columns (name,
// port, optionally uuid). `file` names the table in every source and fault;
// `line` is the job file line that names it. Throws one JobFileError that
// names every bad row by file and line.
std::vector<JobPrinter> PrintersFromCsv(std::string_view text, const std::string& file, int line);

// A range of printers: each number n from `from` to `to` gives one, named
// and reached by the templates with {n} replaced. `where` is the job file
// line of the range, as "job.toml:20".
struct PrinterRange {
    std::string name;
    std::string port;
    long long from = 0;
    long long to = 0;
};
inline constexpr long long kLargestRange = 4096;
inline constexpr long long kLargestRangeNumber = 999999;

// Why the range cannot be used; nothing when it can.
std::optional<std::string> RangeProblem(const PrinterRange& range);
std::vector<JobPrinter> PrintersFromRange(const PrinterRange& range, const std::string& where, int line);

}  // namespace quav::job
