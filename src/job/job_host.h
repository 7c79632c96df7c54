#pragma once

#include <string>
#include <vector>

#include "download/send_events.h"
#include "job/job_plan.h"
#include "job/job_report.h"

namespace quav::job {

// What a running job tells its front end, which draws it. Every call but
// Tick comes from a printer's thread; the runner makes them one at a time,
// so a front end needs no lock of its own and never mixes two printers' output.
class JobHost {
public:
    virtual ~JobHost() = default;

    virtual void StepStarted(const PrinterReport& /*printer*/, const PlannedStep& /*step*/) {}
    // How far the running step of a printer got; a few times a second at most,
    // and whenever the percent changes.
    virtual void StepProgress(const PrinterReport& /*printer*/, const PlannedStep& /*step*/,
                              const SendProgress& /*progress*/)
    {}
    // A try of the step failed having reached nothing of the printer: try
    // `next` of `attempts` starts in `seconds`.
    virtual void StepRetrying(const PrinterReport& /*printer*/, const StepReport& /*failedTry*/, int /*next*/,
                              int /*attempts*/, double /*seconds*/)
    {}
    virtual void StepEnded(const PrinterReport& /*printer*/, const StepReport& /*step*/) {}
    virtual void PrinterEnded(const PrinterReport& /*printer*/) {}
    // Something a printer's send tells once, which does not stop it.
    virtual void Notice(const PrinterReport& /*printer*/, const std::string& /*text*/) {}

    // A job of waves, on the thread that runs the job with no printer
    // running: wave `wave` of `waves` starts these printers.
    virtual void WaveStarted(int /*wave*/, int /*waves*/, const std::vector<std::string>& /*printers*/) {}
    // Every printer the wave started has ended; `ofWave` counts them.
    virtual void WaveEnded(int /*wave*/, int /*waves*/, const JobReport::Summary& /*ofWave*/) {}
    // Waiting before wave `next`: the seconds left, a few times a second.
    virtual void WavePause(int /*next*/, int /*waves*/, double /*secondsLeft*/) {}
    // pause = "ask" after wave `wave`: true starts the next one. A front end
    // that cannot ask anybody says no.
    virtual bool GoOnAfterWave(int /*wave*/, int /*waves*/, const JobReport::Summary& /*ofWave*/) { return false; }

    // On the thread that runs the job, a few times a second while printers
    // run (under the same lock). False cancels the job.
    virtual bool Tick() { return true; }

    // The report as it stands, for a front end that keeps it on disk: once
    // before any printer starts, soon after a printer ends, and at most once
    // a second between while steps start and end. On the thread that runs
    // the job, with no lock held: printers go on meanwhile.
    virtual void Checkpoint(const JobReport& /*sofar*/) {}
};

}  // namespace quav::job
