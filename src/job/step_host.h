#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "download/send_events.h"
#include "download/send_questions.h"
#include "download/unattended_limits.h"

namespace quav::job {

// The time limits of a send nobody watches, as a single unattended send has
// them: --cts-timeout, --stall-timeout.
struct SendLimits {
    std::chrono::milliseconds clearToSend{30000};
    std::chrono::milliseconds stall{60000};
    // A rehearsal into files: the protocol's pauses, there for a printer to
    // catch up, are not waited for. The bytes and their writes stay as they are.
    bool skipPauses = false;
};

// Drives one step's action on one printer's thread: the file is the job's,
// no question is asked (a printer that holds back fails after its limit), the
// job's one cancel flag stops the send, and its progress and notices go to
// the job's front end.
class StepHost : public SendQuestions, public SendEvents {
public:
    struct Hooks {
        std::function<void(const SendProgress&)> progress;
        std::function<void(const std::string&)> notice;
    };

    StepHost(const std::atomic<bool>& cancelled, SendLimits limits, std::string device,
             std::optional<std::filesystem::path> file, Hooks hooks);

    std::optional<std::filesystem::path> ChooseFile(const FileRequest&) override { return file_; }
    bool ConfirmStart(const std::string&) override { return true; }
    bool RetryAfterTimeout() override;
    bool KeepReading(const std::filesystem::path&) override { return StillGoing(); }
    bool KeepWaiting(const SendWait& wait) override;
    void Pause(std::chrono::milliseconds duration) override;
    bool StopRequested() const override { return cancelled_; }
    StopCause WhyStopped() const override { return limits_.cause(); }

    void On(const SendEvent& event) override;

    // When a time limit ended the send: which, and why, naming the device.
    const UnattendedLimits& limits() const { return limits_; }

private:
    bool StillGoing() const { return !cancelled_ && !limits_.reached(); }
    void Progress(const SendProgress& progress);

    const std::atomic<bool>& cancelled_;
    UnattendedLimits limits_;
    std::string device_;
    std::optional<std::filesystem::path> file_;
    Hooks hooks_;
    bool skipPauses_ = false;
    std::chrono::steady_clock::time_point lastProgress_{};

    int lastPercent_ = -1;
};

}  // namespace quav::job
