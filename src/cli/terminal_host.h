#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "cli/progress_line.h"
#include "download/send_events.h"
#include "download/send_questions.h"
#include "download/failure_reason.h"
#include "download/unattended_limits.h"

namespace quav::cli {

class CliRun;

// Drives an action from a terminal or a script: the file comes from the
// command line, questions are asked only on a terminal, progress is a bar on
// stderr or JSON events on stdout, and Ctrl+C cancels.
class TerminalHost : public SendQuestions, public SendEvents {
public:
    struct Options {
        bool interactive = false;  // stdin and stderr are terminals
        bool showBar = false;
        bool json = false;
        std::chrono::milliseconds clearToSendTimeout{30000};
        // Without a terminal, a send that makes no progress this long stops.
        std::optional<std::chrono::milliseconds> stallTimeout;
        // The device as the user named it, for the time-out messages.
        std::string device;
    };

    TerminalHost(CliRun& run, std::optional<std::filesystem::path> file, Options options);

    std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) override;
    bool ConfirmStart(const std::string& text) override;
    bool RetryAfterTimeout() override;
    bool KeepReading(const std::filesystem::path&) override { return !StopRequested(); }
    // Input that tells no size is read until the stall limit, as a printer is waited for.
    std::optional<std::chrono::milliseconds> ReadSilenceLimit() const override
    {
        return options_.interactive ? std::nullopt : options_.stallTimeout;
    }
    bool KeepWaiting(const SendWait& wait) override;
    void Pause(std::chrono::milliseconds duration) override;
    bool StopRequested() const override { return interrupted; }
    StopCause WhyStopped() const override { return stopCause_; }

    void On(const SendEvent& event) override;

    // The status line: the count after the last step, and the CRC once it went out.
    std::string status() const;
    // Why the host stopped the send, when it did (Ctrl+C, the clear-to-send limit).
    const std::string& stopReason() const { return stopReason_; }
    // The reason code of that stop; None when the host did not stop it.
    FailureReason stopCause() const { return stopCode_; }

    // Set from the handler of SIGINT, SIGTERM and SIGHUP.
    static std::atomic<bool> interrupted;
    static std::atomic<int> interruptSignal;

private:
    void Refresh(bool force);
    void EndProgress();
    void ClearBar();
    bool StillGoing();
    void Message(const std::string& text, const std::string& detail);
    void Notice(const std::string& text);
    void Stepped(const SendProgress& progress);
    // Takes over why the time limits ended the send.
    void LimitReached();

    CliRun& run_;
    std::optional<std::filesystem::path> file_;
    Options options_;
    // The words are made only when the status is asked for, not at every step.
    std::optional<std::uint64_t> stepCount_;
    std::optional<std::uint16_t> checksum_;
    std::string stopReason_;
    StopCause stopCause_ = StopCause::User;
    FailureReason stopCode_ = FailureReason::None;
    UnattendedLimits limits_;
    SendProgress progress_;
    bool progressShown_ = false;
    bool barDrawn_ = false;
    bool failureShown_ = false;
    bool dirty_ = false;
    std::chrono::steady_clock::time_point lastDraw_;
    int lastJsonPercent_ = -1;
};

}  // namespace quav::cli
