#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "download/download_host.h"
#include "window/dialogs.h"
#include "window/main_window_model.h"
#include "window/repaint_throttle.h"

namespace quav::window {

// What an action asks of a desktop window, the same for every toolkit: the
// model takes the gauge, the status text, the port's activity and the user's
// Cancel; the toolkit shows the dialogs and runs the events between slices.
// A message ends the words about a printer that takes nothing: whatever
// the message tells, the status bar and the progress window agree with it.
class WindowHost : public DownloadHost {
public:
    WindowHost(MainWindowModel& model, Dialogs& dialogs, EventLoop& events) :
        model_(model), dialogs_(dialogs), events_(events)
    {}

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
    bool KeepReading(const std::filesystem::path& file) override;
    void DeviceProgressing() override;
    void Notice(const std::string& text) override;
    void PortOpening(const std::string& name) override;
    void BytesTaken(std::size_t count) override;

    // The action has returned: whatever it changed last is drawn now.
    void SendEnded() { repaint_.Reset(); }

private:
    void Message(const std::string& text, const std::string& detail);
    bool Cancelled() const { return model_.CancelRequested(); }

    MainWindowModel& model_;
    Dialogs& dialogs_;
    EventLoop& events_;
    RepaintThrottle repaint_;
};

}  // namespace quav::window
