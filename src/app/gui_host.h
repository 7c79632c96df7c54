#pragma once

#include <chrono>

#include "download/download_host.h"
#include "window/repaint_throttle.h"

class Dialogs;
class MainWindow;

// Lets pending events through for about `duration`, sleeping in the event
// loop meanwhile, so a wait keeps the windows live without spinning.
void WaitProcessingEvents(std::chrono::milliseconds duration);

// What an action asks of the desktop: the main window's dialogs, and its
// model for the gauge, the status bar, the port's activity and the user's
// Cancel.
class GuiHost : public quav::DownloadHost {
public:
    GuiHost(MainWindow& form, Dialogs& dialogs);

    std::optional<std::filesystem::path> ChooseFile(const quav::FileRequest& request) override;
    void ShowMessage(const std::string& text, const std::string& detail = {}) override;
    bool ConfirmStart(const std::string& text) override;
    quav::Gauge& ProgressGauge() override;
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
    void PortOpening(const std::string& name) override;
    void BytesTaken(std::size_t count) override;

    // The action has returned: whatever it changed last is drawn now.
    void SendEnded();

private:
    bool Cancelled() const;

    MainWindow& form_;
    Dialogs& dialogs_;
    quav::window::RepaintThrottle repaint_;
};
