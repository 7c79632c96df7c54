#pragma once

#include <string>
#include <vector>

#include "discovery/announced_printer.h"
#include "job/job_file.h"

namespace quav::window {

// A job started from the printers found on the network: the steps the user
// picks, each firmware, DL-mode firmware or binary step with its file, to
// every printer found, each by its announced name and pinned by the UUID it
// announces, as `quav discover --as-printers` writes them. Written as a job
// file that the job window then checks like any other.
struct JobDraft {
    struct Step {
        job::StepKind kind = job::StepKind::Firmware;
        std::string file;  // firmware, dl_firmware, binary: the file to send; none for init and change_mode
    };
    std::string name;
    std::vector<Step> steps;
    std::vector<AnnouncedPrinter> printers;

    // The job file's text, each file pinned by its size and SHA-256 as read
    // now; `error` names the file or step that cannot be written, and then
    // there is no text.
    struct Text {
        std::string toml;
        std::string error;
    };
    Text Toml() const;

    // Whether a step of this kind sends a file the user chooses.
    static bool SendsAFile(job::StepKind kind);
    // Why the job file may not be written at `path`: it is a file one of the
    // steps sends, which the job would replace. Empty when it may.
    std::string RefusedAsJobFile(const std::string& path) const;
};

}  // namespace quav::window
