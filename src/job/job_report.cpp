/*
 * Turns the outcomes recorded for steps and printers into codes, counts and an exit code; nothing
 * here changes a report, so an answer is as current as the outcomes at the moment of the call.
 */
#include "job/job_report.h"

namespace quav::job {

std::string_view OutcomeCode(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok:
        return "ok";
    case Outcome::Failed:
        return "failed";
    case Outcome::Cancelled:
        return "cancelled";
    case Outcome::Skipped:
        return "skipped";
    case Outcome::NotStarted:
        return "not-started";
    case Outcome::Running:
        return "running";
    }
    return "failed";
}

int PrinterReport::StepsDone() const
{
    int done = 0;
    for (const StepReport& step : steps)
        done += step.outcome == Outcome::Ok ? 1 : 0;
    return done;
}

// The first such step in order is enough, because the runner marks the steps after it as skipped.
const StepReport* PrinterReport::Failure() const
{
    for (const StepReport& step : steps)
        if (step.outcome == Outcome::Failed || step.outcome == Outcome::Cancelled)
            return &step;
    return nullptr;
}

JobReport::Summary JobReport::Summarize() const
{
    Summary summary;
    for (const PrinterReport& printer : printers) {
        switch (printer.outcome) {
        case Outcome::Ok:
            ++summary.ok;
            break;
        case Outcome::Failed:
            ++summary.failed;
            break;
        case Outcome::Cancelled:
            ++summary.cancelled;
            break;
        case Outcome::Skipped:
        case Outcome::NotStarted:
            ++summary.notStarted;
            break;
        case Outcome::Running:
            ++summary.running;
            break;
        }
        // Counts steps over all printers, while the other counts are of printers: two printers
        // that each skip three steps add 6.
        for (const StepReport& step : printer.steps)
            summary.stepsSkipped += step.outcome == Outcome::Skipped ? 1 : 0;
    }
    return summary;
}

// A printer not started or still running gives 1 as well; a report with no printers gives 0.
int JobReport::ExitCode() const
{
    for (const PrinterReport& printer : printers)
        if (printer.outcome != Outcome::Ok)
            return 1;
    return 0;
}

}  // namespace quav::job
