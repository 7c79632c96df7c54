#pragma once

#include <string>
#include <vector>

#include "job/job_plan.h"

namespace quav::window {

// The plan as `quav job check` prints it, a line each, in columns as wide as
// the text looks; plain text, since a window draws no terminal's escapes.
std::vector<std::string> PlanLines(const job::Plan& plan);

}  // namespace quav::window
