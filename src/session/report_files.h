#pragma once

#include <string>

#include "download/failure_reason.h"
#include "job/job_plan.h"
#include "job/job_report.h"

namespace quav::session {

// The --report and --junit files of `quav job run`, and the page the job
// window keeps beside them. Checked before anything
// is sent: neither may be one of the job's own files nor anything but a
// plain file. Each write puts the whole file in place or leaves the last good
// one, so what a kill leaves behind is always a report that can be read.
class JobReportFiles {
public:
    JobReportFiles(std::string report, std::string junit, std::string page = {}) :
        report_(std::move(report)), junit_(std::move(junit)), page_(std::move(page))
    {
    }

    // Why the files cannot be written, before anything is sent: one would
    // land on the job file, a file or font of the plan, a file: printer's
    // target, the other report or the --resume file, or is a FIFO, device,
    // folder or socket. Empty (reason None) when they can.
    struct Refusal {
        FailureReason reason = FailureReason::None;
        std::string message;
        std::string detail;
        explicit operator bool() const { return reason != FailureReason::None; }
    };
    Refusal Check(const std::string& jobFile, const std::string& resume, const job::Plan& plan) const;

    // Every file as `report` stands; empty when written, else why not.
    std::string Write(const job::JobReport& report) const;

private:
    std::string report_;
    std::string junit_;
    std::string page_;
};

}  // namespace quav::session
