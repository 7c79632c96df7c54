#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "port/port_client.h"

namespace quav {

// Why a send was stopped from outside it.
enum class StopCause {
    User,                // the user stopped it
    ClearToSendTimeout,  // the printer held clear-to-send off too long
    Stalled,             // the printer took no data for too long
    StoppedAnswering     // as long, and the printer answered nothing: it went away
};

// What the open-file dialog is asked to show.
struct FileRequest {
    // Entries of "description|pattern|description|pattern", as the dialog takes them.
    std::string filter;
    // Start in the program's own folder; otherwise the dialog keeps its folder.
    bool startInProgramFolder = false;
};

// A wait for the device, as the send sees it.
struct SendWait {
    WaitCause cause = WaitCause::DeviceTakesNothing;
    // How long the printer has taken nothing new: no more bytes handed over,
    // none fewer held by the system.
    std::chrono::milliseconds nothingTaken{0};
    // The same, but a device that says it is still passing on what it holds
    // (a network printer reading what its system took) counts as moving.
    std::chrono::milliseconds nothingMoved{0};
    // The printer answers nothing the system sends it: it went away, it is
    // not merely busy.
    bool printerSilent = false;
};

// The questions a send may ask whoever runs it. A front end with nobody to
// ask answers from its settings and time limits.
class SendQuestions {
public:
    virtual ~SendQuestions() = default;

    // The file to send; empty when the user cancelled.
    virtual std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) = 0;
    // The "ok" box before a binary file goes out. False stops the action.
    virtual bool ConfirmStart(const std::string& text) = 0;
    // "Retry again?" under the caption "Time-out": true goes on waiting for
    // clear-to-send.
    virtual bool RetryAfterTimeout() = 0;
    // Asked between reads of a file that tells no size (a pipe, a FIFO, a
    // device), which may be slow to give its bytes. False stops the reading.
    virtual bool KeepReading(const std::filesystem::path& file) = 0;
    // How long such a file may give nothing before the send is given up;
    // none: until the user stops it.
    virtual std::optional<std::chrono::milliseconds> ReadSilenceLimit() const { return std::nullopt; }
    // Asked again and again while the device holds back; the front end may
    // let its events through meanwhile. False stops the send.
    virtual bool KeepWaiting(const SendWait& wait) = 0;
    // The pause before a command: this long, staying responsive.
    virtual void Pause(std::chrono::milliseconds duration) = 0;

    // Asked before every write: true once the send is to stop (a Cancel, a
    // signal, a job's stop).
    virtual bool StopRequested() const = 0;
    // Why KeepWaiting or RetryAfterTimeout last said no.
    virtual StopCause WhyStopped() const { return StopCause::User; }
};

}  // namespace quav
