#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/actions.h"
#include "checksum/sha256.h"
#include "download/failure_reason.h"
#include "job/job_file.h"
#include "text/private_copy.h"

namespace quav::job {

// A printer's connection as the front end resolves it, from the text its
// `port` key holds.
struct ResolvedPort {
    PortSetup setup;
    // The device this reaches, the same text for two names of one device.
    std::string device;
    // Every other device text it may reach (the addresses a host name leads to).
    std::vector<std::string> alsoReaches;
    // The connection as people name it, for messages.
    std::string label;
    std::string error;  // why the port names no connection; empty when it does
    FailureReason reason = FailureReason::JobInvalid;  // what `error` is
};

// An installed font as the front end finds it by name.
struct FoundFont {
    FontToSend font;  // name as the printer gets it, file, letter left for the step
    FailureReason reason = FailureReason::None;
    std::string error;  // why it cannot be sent; empty when it can
};

// What building a plan needs from the system: every printer's connection and
// the installed fonts. `keepWaiting` is false once the job is cancelled or
// the printer's attempt deadline has passed.
struct PlanSources {
    // The printer's `port` and, when it gives one, its `uuid` pin.
    std::function<ResolvedPort(const JobPrinter& printer, std::function<bool()> keepWaiting)> resolvePort;
    std::function<FoundFont(const std::string& name)> findFont;
    // Asked between reads of a large file; false stops the check.
    std::function<bool()> keepGoing;
    // A check that is to be sent keeps a private copy of every file as it
    // hashes it; a check alone needs only the hash.
    bool keepCopies = true;
};

// A file's content as the check read it.
struct ContentPin {
    std::string file;  // the file's name, for messages
    std::uint64_t size = 0;
    Sha256::Digest digest{};
};

struct PlannedFile {
    std::string id;
    std::filesystem::path path;
    ContentPin pin;  // its name, size and SHA-256 as read now
    // The bytes that were hashed, which every printer is sent; empty when
    // the plan is only shown.
    std::shared_ptr<const PrivateCopy> copy;
};

struct PlannedStep {
    int index = 0;  // from 0, in the job file's order
    StepKind kind = StepKind::Init;
    const PlannedFile* file = nullptr;  // firmware, dl_firmware, binary, font
    FontToSend font;                    // font
    double seconds = 0;                 // wait, wait_reachable
    // What the step does, for a person: "firmware fw24 (images/fw.bin, 70000 bytes)".
    std::string Describe() const;
};

struct PlannedPrinter {
    std::string name;
    std::string port;
    ResolvedPort connection;
    std::string source{};  // the job file or list line that gives it
    // A connection attempt to this printer is given up at this time; a step
    // with a time limit of its own sets it, so the attempt ends with the step.
    std::shared_ptr<std::atomic<std::chrono::steady_clock::time_point>> attemptDeadline =
        std::make_shared<std::atomic<std::chrono::steady_clock::time_point>>(
            std::chrono::steady_clock::time_point::max());
};

// Everything a run needs, checked before anything is sent.
struct Plan {
    JobFile job;
    std::vector<std::unique_ptr<PlannedFile>> files;  // the job's files, then the fonts its steps send
    std::vector<PlannedStep> steps;
    std::vector<PlannedPrinter> printers;  // those chosen to run
    // Set once the job is cancelled; every wait and connection attempt asks it.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

struct PlanProblem {
    FailureReason reason = FailureReason::JobInvalid;
    std::string text;
};

struct PlanResult {
    std::optional<Plan> plan;
    std::vector<PlanProblem> problems;  // every one found, not just the first
};

// Reads and hashes every file (keeping its copy, for a run), finds every
// font, resolves every printer (only those named in `only`, when given) and
// refuses two printers that reach one device. Nothing is sent.
PlanResult BuildPlan(JobFile job, const PlanSources& sources, const std::vector<std::string>& only = {});

}  // namespace quav::job
