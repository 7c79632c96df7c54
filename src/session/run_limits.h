#pragma once

#include <chrono>
#include <optional>

#include "job/job_file.h"
#include "job/job_plan.h"
#include "job/job_runner.h"

namespace quav::session {

// The time limits a run was given beside its job file (on the command line,
// or in a window's settings), and whether each was given there rather than
// left at its default: one given outranks the job's [run].
struct GivenLimits {
    double ctsTimeoutSeconds = 30;
    double stallTimeoutSeconds = 60;
    double netTimeoutSeconds = 10;
    bool ctsTimeoutGiven = false;
    bool stallTimeoutGiven = false;
    bool netTimeoutGiven = false;
};

// What counts, first to last: the printer's own, a limit given for the run,
// the job's [run], the limit's default.
double Effective(std::optional<double> own, bool given, double option, std::optional<double> run);

std::chrono::milliseconds Milliseconds(double seconds);

// The connect and close limit of one printer of the job.
std::chrono::milliseconds NetTimeoutOf(const job::JobPrinter& printer, const job::PrinterSettings& run,
                                       const GivenLimits& given);

// How a checked plan runs: at once as many as the job allows, its failure
// budget, each printer's own limits and retries. Resume points and a
// rehearsal's folder are the caller's to add.
job::RunOptions RunOptionsFor(const job::Plan& plan, const GivenLimits& given);

}  // namespace quav::session
