#pragma once

#include <ostream>

#include "cli/cli_run.h"
#include "job/job_plan.h"
#include "job/job_report.h"
#include "session/report_json.h"

namespace quav::cli {

using session::ReportJson;
using session::StepJson;
using session::SummaryJson;
using session::UtcText;

// The plan as `quav job check` shows it: each printer and its steps, with
// the files' sizes and hashes.
void PrintPlan(std::ostream& out, const job::Plan& plan);
Json PlanJson(const job::Plan& plan);

// The final table: printer, outcome, steps done, duration, reason.
void PrintTable(std::ostream& out, const job::JobReport& report);

}  // namespace quav::cli
