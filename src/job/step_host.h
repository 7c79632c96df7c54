#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "download/download_host.h"
#include "download/unattended_limits.h"

namespace quav::job {

// The time limits of a send nobody watches, as a single unattended send has
// them: --cts-timeout, --stall-timeout.
struct SendLimits {
    std::chrono::milliseconds clearToSend{30000};
    std::chrono::milliseconds stall{60000};
};

// Drives one step's action on one printer's thread: the file is the job's,
// no question is asked (a printer that holds back fails after its limit), the
// job's one cancel flag stops the send, and what a person would be told is
// kept for the report.
class StepHost : public DownloadHost {
public:
    struct Hooks {
        std::function<void(const BytesSent&)> progress;
        std::function<void(const std::string&)> notice;
    };

    StepHost(const std::atomic<bool>& cancelled, SendLimits limits, std::string device,
             std::optional<std::filesystem::path> file, Hooks hooks);

    std::optional<std::filesystem::path> ChooseFile(const FileRequest&) override { return file_; }
    void ShowMessage(const std::string& text, const std::string& detail) override;
    bool ConfirmStart(const std::string&) override { return true; }
    Gauge& ProgressGauge() override { return gauge_; }
    void ShowProgress() override {}
    void HideProgress() override {}
    void SetStatusText(const std::string& text) override { status_ = text; }
    bool Yield() override;
    void Pause(std::chrono::milliseconds duration) override;
    void StartCountdownTimer() override {}
    void ShowBytesSent(const BytesSent& sent) override;

    bool AskRetryAfterTimeout() override;
    void ShowUsbNotReady() override { ShowMessage("USB not ready", device_); }
    bool KeepWaiting() override;
    void Notice(const std::string& text) override;
    bool StopRequested() const override { return cancelled_; }
    StopCause WhyStopped() const override { return limits_.cause(); }
    // A printer that takes data, however slowly, has not stalled; that it
    // passed on some of what the system held shows in ShowBytesSent.
    void BytesTaken(std::size_t) override { limits_.DataMoved(); }

    // The first message a person would have seen, and what lay behind it
    // and every later one.
    const std::string& message() const { return message_; }
    const std::string& detail() const { return detail_; }
    const std::string& status() const { return status_; }

private:
    bool StillGoing() const { return !cancelled_ && !limits_.reached(); }

    const std::atomic<bool>& cancelled_;
    UnattendedLimits limits_;
    std::string device_;
    std::optional<std::filesystem::path> file_;
    Hooks hooks_;
    Gauge gauge_;
    std::string message_;
    std::string detail_;
    std::string status_;
    std::chrono::steady_clock::time_point lastProgress_{};
    int lastPercent_ = -1;
};

}  // namespace quav::job
