#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "download/failure_reason.h"
#include "job/job_plan.h"
#include "job/job_report.h"

namespace quav::session {

// The --report, --junit and --html files of `quav job run`. Checked before
// anything is sent: none may be one of the job's own files, another of them,
// nor anything but a plain file. Each write puts the whole file in place or leaves the last good
// one, so what a kill leaves behind is always a report that can be read.
class JobReportFiles {
public:
    JobReportFiles(std::string report, std::string junit, std::string html = {}) :
        report_(std::move(report)), junit_(std::move(junit)), html_(std::move(html))
    {
    }

    // Why the files cannot be written, before anything is sent: one would
    // land on the job file, a file or font of the plan, a file: printer's
    // target, another of these files or the --resume file, or is a FIFO, device,
    // folder or socket. Empty (reason None) when they can.
    struct Refusal {
        FailureReason reason = FailureReason::None;
        std::string message;
        std::string detail;
        explicit operator bool() const { return reason != FailureReason::None; }
    };
    // `nothingDone` ends the message: what the refusal left undone.
    Refusal Check(const std::string& jobFile, const std::string& resume, const job::Plan& plan,
                  const std::string& nothingDone = "; nothing was sent") const;
    // The same for files made from the report file `read`, which none may be.
    Refusal CheckBeside(const std::string& read) const;

    // Every file given as `report` stands; empty when written, else why not.
    std::string Write(const job::JobReport& report) const;

private:
    Refusal Refuse(const std::vector<std::pair<std::string, std::filesystem::path>>& used,
                   const std::string& nothingDone) const;

    std::string report_;
    std::string junit_;
    std::string html_;
};

}  // namespace quav::session
