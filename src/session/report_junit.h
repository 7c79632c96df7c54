#pragma once

#include <string>

#include "job/job_report.h"

namespace quav::session {

// One test case per printer and step, as CI dashboards read it.
std::string JunitXml(const job::JobReport& report);

}  // namespace quav::session
