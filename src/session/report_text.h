#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session/report_json.h"

namespace quav::session {

// A report file's text as JSON, or why it is none that a run of quav wrote:
// nested too deep for the parser to be trusted with it, not JSON, not a
// job's report, or a format this version does not read. `error` says why in
// words that follow the file's name ("it is not JSON (at byte 12)").
struct ParsedReport {
    Json report;
    std::string error;
};
ParsedReport ParseReport(std::string_view text);

// The whole file `name`, never more than a report can be; nullopt with
// `error` naming the file when it cannot be read.
std::optional<std::string> ReadReportText(const std::string& name, std::string& error);

}  // namespace quav::session
