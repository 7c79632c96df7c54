#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "job/job_plan.h"
#include "job/job_report.h"

namespace quav::session {

using Json = nlohmann::ordered_json;

// {"index", "kind"} of a step, as every event names it.
Json StepJson(int index, job::StepKind kind);

// The number of the report file's shape, as the README describes it; a
// change of shape that an older reader would misread takes a new number.
inline constexpr int kReportFormat = 1;

// The report file: the job, its files' hashes, start and end, and per
// printer and step what was sent; while the run goes, how far it got.
Json ReportJson(const job::JobReport& report);
// Printers ok, failed, cancelled and not started; steps skipped.
Json SummaryJson(const job::JobReport& report);

// "2026-12-16T10:53:33Z".
std::string UtcText(std::chrono::system_clock::time_point time);

}  // namespace quav::session
