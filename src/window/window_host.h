#pragma once

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>

#include "download/send_events.h"
#include "download/send_questions.h"
#include "window/dialogs.h"
#include "window/main_window_model.h"
#include "window/repaint_throttle.h"

namespace quav::window {

// What the window keeps across its actions: the last byte count the status
// bar showed, " Bytes" included.
struct DownloadState {
    std::string byteCountText;
};

// A send as a desktop window runs it, the same for every toolkit: the
// questions go to the toolkit's dialogs, and the facts turn into the
// gauge's moves, the status text and the waiting words of the model, while
// the toolkit runs its events between the send's steps. A message ends the
// words about a printer that takes nothing: whatever the message tells, the
// status bar and the progress window agree with it.
class WindowHost : public SendQuestions, public SendEvents {
public:
    WindowHost(MainWindowModel& model, Dialogs& dialogs, EventLoop& events) :
        model_(model), dialogs_(dialogs), events_(events)
    {}

    std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) override;
    bool ConfirmStart(const std::string& text) override;
    bool RetryAfterTimeout() override;
    bool KeepReading(const std::filesystem::path& file) override;
    bool KeepWaiting(const SendWait& wait) override;
    void Pause(std::chrono::milliseconds duration) override;
    bool StopRequested() const override { return model_.CancelRequested(); }

    void On(const SendEvent& event) override;

    // A message box of the window's own, told like the send's messages.
    void ShowMessage(const std::string& text, const std::string& detail = {});

    // An action begins: its byte count starts from none.
    void ActionBegins();
    // The action has returned: whatever it changed last is drawn now.
    void SendEnded() { repaint_.Reset(); }

    const DownloadState& State() const { return state_; }

private:
    void Started(const SendProgress& progress);
    void Stepped(const SendProgress& progress);
    void Ended(const ActionResult& result);
    bool Running(Action action) const { return model_.Running() == action; }

    MainWindowModel& model_;
    Dialogs& dialogs_;
    EventLoop& events_;
    RepaintThrottle repaint_;
    DownloadState state_;
    std::chrono::milliseconds lastNothingTaken_{0};
    // The firmware's CRC text, held back until the printer has taken every
    // byte: before then the status bar must not read as a finished send.
    std::optional<std::uint16_t> heldChecksum_;
};

}  // namespace quav::window
