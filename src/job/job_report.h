#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "download/failure_reason.h"
#include "job/job_file.h"

namespace quav::job {

// How a step or a printer ended. The report says what was sent: printers
// answer nothing, so nothing claims what a printer made of it. Running is
// what a report written while the job goes says of a step or printer begun
// and not yet ended; a run killed meanwhile leaves it so.
enum class Outcome { Ok, Failed, Cancelled, Skipped, NotStarted, Running };

// "ok", "failed", "cancelled", "skipped", "not-started", "running".
std::string_view OutcomeCode(Outcome outcome);

// One try of a step.
struct StepAttempt {
    std::chrono::system_clock::time_point start;
    FailureReason reason = FailureReason::None;  // None: it succeeded
    std::string message;
};

struct StepReport {
    int index = 0;
    StepKind kind = StepKind::Init;
    std::string file;  // the [[file]] id or the font's name the step sends; empty for the others
    Outcome outcome = Outcome::NotStarted;
    FailureReason reason = FailureReason::None;
    std::string message;  // what a person is told, device or file named
    std::string detail;
    std::uint64_t fileBytes = 0;  // of the file or font, handed to the system
    std::uint64_t wireBytes = 0;  // everything, commands included
    double seconds = 0;
    bool earlier = false;  // sent by an earlier run this one resumes
    std::vector<StepAttempt> attempts;  // a send's tries, in order; the last is the outcome's
};

struct PrinterReport {
    std::string name;
    std::string port;
    std::string device;  // the one device `port` reached, as the plan resolved it
    Outcome outcome = Outcome::NotStarted;
    std::vector<StepReport> steps;
    double seconds = 0;
    int wave = 0;  // from 1 in a job of waves; 0 without
    std::string source{};  // the job file or list line that gives it

    int StepsDone() const;
    // The step that ended the printer, when one did.
    const StepReport* Failure() const;
};

struct FileHash {
    std::string id;
    std::string file;
    std::uint64_t size = 0;
    std::string sha256;
};

struct JobReport {
    std::string name;
    std::vector<FileHash> files;
    std::chrono::system_clock::time_point start;
    std::chrono::system_clock::time_point end;
    std::vector<PrinterReport> printers;
    bool finished = false;  // every started printer has ended
    // A rehearsal: the folder each printer's stream was written into, one
    // file a printer; nothing went to any printer. Empty for a run.
    std::string into;

    struct Summary {
        int ok = 0;
        int failed = 0;
        int cancelled = 0;
        int notStarted = 0;
        int running = 0;
        int stepsSkipped = 0;
    };
    Summary Summarize() const;
    // 0 when every printer completed every step, 1 otherwise.
    int ExitCode() const;
};

}  // namespace quav::job
