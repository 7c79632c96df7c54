#pragma once

#include <string>

#include "session/report_json.h"

namespace quav::session {

// The report as one self-contained HTML page a person opens: readable
// without scripts, every figure taken from `report` (as ReportJson makes it,
// or as a report file holds it).
std::string ReportPage(const Json& report);

}  // namespace quav::session
