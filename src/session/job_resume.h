#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "job/job_plan.h"

namespace quav::session {

// What an earlier run's report (--report FILE.json) lets a run of the same job
// leave out.
struct ResumePoints {
    // The first step each printer starts at; printers not listed start at
    // their first step.
    std::map<std::string, int> startAt;
    // Printers the report had steps ok for that start over all the same
    // (their steps or their connection differ from that run's), and why.
    std::vector<std::string> notes;
    // Why the report is refused; empty when it is taken.
    std::string error;
};

// Reads a report's text against the plan it is to resume.
ResumePoints ReadResumePoints(std::string_view report, const job::Plan& plan);

// Reads the report file `name`, then its text as above; `error` names the file
// when it cannot be read.
ResumePoints ReadResumeFile(const std::string& name, const job::Plan& plan);

}  // namespace quav::session
