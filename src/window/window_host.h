#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "download/download_host.h"
#include "window/main_window_model.h"
#include "window/repaint_throttle.h"

namespace quav::window {

// What a toolkit lends the window's actions: its dialogs, owned by the main
// window, and its event loop.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The open-file dialog. Empty when the user cancelled.
    virtual std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) = 0;
    // A box with the application's title, the text, the detail below it and OK.
    virtual void Message(const std::string& text, const std::string& detail) = 0;
    // A Yes/No question with a warning icon. True for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;

    // Handles the events waiting now.
    virtual void ProcessEvents() = 0;
    // Sleeps in the event loop for about `duration`, handling events as they
    // come, so that a wait keeps the windows live without spinning.
    virtual void WaitProcessingEvents(std::chrono::milliseconds duration) = 0;
};

// What an action asks of a desktop window, the same for every toolkit: the
// model takes the gauge, the status text, the port's activity and the user's
// Cancel; the toolkit shows the dialogs and runs the events between slices.
class WindowHost : public DownloadHost {
public:
    WindowHost(MainWindowModel& model, Desktop& desktop) : model_(model), desktop_(desktop) {}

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
    bool Cancelled() const { return model_.CancelRequested(); }

    MainWindowModel& model_;
    Desktop& desktop_;
    RepaintThrottle repaint_;
};

}  // namespace quav::window
