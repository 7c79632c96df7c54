#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "download/download_host.h"
#include "download/failure_reason.h"

namespace quav::cli {

class CliRun;

// Drives an action from a terminal or a script: the file comes from the
// command line, questions are asked only on a terminal, progress is a bar on
// stderr or JSON events on stdout, and Ctrl+C cancels.
class TerminalHost : public DownloadHost {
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
    void ShowMessage(const std::string& text, const std::string& detail) override;
    bool ConfirmStart(const std::string& text) override;
    Gauge& ProgressGauge() override { return gauge_; }
    void ShowProgress() override;
    void HideProgress() override;
    void SetStatusText(const std::string& text) override { status_ = text; }
    bool Yield() override;
    void Pause(std::chrono::milliseconds duration) override;
    // The window's red countdown has no place on a terminal: the send is over.
    void StartCountdownTimer() override { EndProgress(); }
    void ShowBytesSent(const BytesSent& sent) override
    {
        sent_ = sent;
        dirty_ = true;
    }

    bool AskRetryAfterTimeout() override;
    void ShowUsbNotReady() override;
    bool KeepWaiting() override;
    void Notice(const std::string& text) override;
    bool StopRequested() const override { return interrupted; }
    // Input that tells no size is read until the stall limit, as a printer is waited for.
    std::optional<std::chrono::milliseconds> ReadSilenceLimit() const override
    {
        return options_.interactive ? std::nullopt : options_.stallTimeout;
    }
    // A printer that takes data, however slowly, has not stalled.
    void BytesTaken(std::size_t) override { stallStart_.reset(); }
    void DeviceProgressing() override { stallStart_.reset(); }
    StopCause WhyStopped() const override { return stopCause_; }

    const std::string& status() const { return status_; }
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

    CliRun& run_;
    std::optional<std::filesystem::path> file_;
    Options options_;
    Gauge gauge_;
    std::string status_;
    std::string stopReason_;
    StopCause stopCause_ = StopCause::User;
    FailureReason stopCode_ = FailureReason::None;
    std::optional<std::chrono::steady_clock::time_point> stallStart_;
    BytesSent sent_;
    bool progressShown_ = false;
    bool barDrawn_ = false;
    bool dirty_ = false;
    std::chrono::steady_clock::time_point progressStart_;
    std::chrono::steady_clock::time_point lastDraw_;
    std::optional<std::chrono::steady_clock::time_point> holdStart_;
    int lastJsonPercent_ = -1;
};

}  // namespace quav::cli
