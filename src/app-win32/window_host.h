#pragma once

#include "download/download_host.h"

namespace quav::win {

class MainWindow;

// What an action asks of the desktop: the main window's dialogs, gauge and
// status bar, and the user's Cancel. Every wait lets the windows' messages
// through, so the program is never frozen.
class WindowHost : public DownloadHost {
public:
    explicit WindowHost(MainWindow& window);

    std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) override;
    void ShowMessage(const std::string& text, const std::string& detail = {}) override;
    bool ConfirmStart(const std::string& text) override;
    Gauge& ProgressGauge() override;
    void ShowProgress() override;
    void HideProgress() override;
    void SetStatusText(const std::string& text) override;
    bool Yield() override;
    void Pause(std::chrono::milliseconds duration) override;
    void StartCountdownTimer() override;

    bool AskRetryAfterTimeout() override;
    void ShowUsbNotReady() override;
    bool KeepWaiting() override;
    void Notice(const std::string& text) override;

    // From the next Yield or KeepWaiting on, the running action is told to stop.
    void Cancel() { cancelled_ = true; }
    void ResetCancel() { cancelled_ = false; }
    bool Cancelled() const { return cancelled_; }

private:
    MainWindow& window_;
    Gauge spare_;  // drawn nowhere; stands in once the window is gone
    bool cancelled_ = false;
};

}  // namespace quav::win
