#pragma once

#include <map>
#include <string>

#include "job/job_host.h"
#include "job/job_plan.h"
#include "job/job_report.h"
#include "job/step_host.h"

namespace quav::job {

struct RunOptions {
    int parallel = 0;  // printers at once; 0: all
    // Once this many printers have failed no printer starts; running ones finish.
    FailureBudget maxFailed;
    SendLimits limits;
    // A step that failed for a reason a retry may help, having sent nothing,
    // is tried again so.
    RetryPolicy retry;
    // A printer's own limits and retries, by name, in place of those above.
    struct PrinterLimits {
        SendLimits limits;
        RetryPolicy retry;
    };
    std::map<std::string, PrinterLimits> printerLimits;
    // A resumed run: the first step each printer starts at; a printer at or
    // past its last step is complete and does not run. Printers not listed
    // start at their first step.
    std::map<std::string, int> startAt;
    // A rehearsal into this folder: every printer's connection writes into
    // its file there, and waits and reachability steps wait for nothing.
    std::string into;
};

// Runs the plan's printers concurrently, at most `parallel` at once, each on
// its own thread with its steps in order, every step through the same action
// a single send uses, reading the copies the plan keeps (so the plan must
// have been built with keepCopies). A failed step ends its printer: its later steps are
// skipped; once the failure budget is spent no printer starts. Returns once every
// started printer has ended, cancelled or not.
JobReport RunJob(const Plan& plan, const RunOptions& options, JobHost& host);

}  // namespace quav::job
