#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "download/gauge.h"
#include "port/port_user.h"

namespace quav {

// How far a download got, in bytes the device has taken.
struct BytesSent {
    std::uint64_t fileBytes = 0;  // of the file or font
    std::uint64_t fileTotal = 0;
    std::uint64_t wireBytes = 0;  // everything, commands included
};

// What the open-file dialog is asked to show.
struct FileRequest {
    // Entries of "description|pattern|description|pattern", as the dialog takes them.
    std::string filter;
    // Start in the program's own folder; otherwise the dialog keeps its folder.
    bool startInProgramFolder = false;
};

// Everything an action needs from the front end that runs it: the window,
// the command line or a test. The core never prints or shows anything itself.
class DownloadHost : public PortUser {
public:
    // The file to send; empty when the user cancelled.
    virtual std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) = 0;

    // A message box with one OK button. `detail` says what lies behind the
    // message (the device or file and the system's reason); it may be empty.
    virtual void ShowMessage(const std::string& text, const std::string& detail = {}) = 0;

    // The "ok" box before a binary file goes out. False stops the action.
    virtual bool ConfirmStart(const std::string& text) = 0;

    virtual Gauge& ProgressGauge() = 0;
    virtual void ShowProgress() = 0;
    virtual void HideProgress() = 0;
    virtual void SetStatusText(const std::string& text) = 0;

    // Lets pending events through. False once the user has cancelled.
    virtual bool Yield() = 0;
    virtual void Pause(std::chrono::milliseconds duration) = 0;

    // The red countdown's timer: one tick a second from now on. The gauge has
    // already been set for it.
    virtual void StartCountdownTimer() = 0;

    // Asked between reads of a file that tells no size (a pipe, a FIFO, a
    // device), which may be slow to give its bytes: lets events through and
    // may say what is being read. False stops the reading.
    virtual bool KeepReading(const std::filesystem::path& /*file*/) { return !StopRequested(); }
    // How long such a file may give nothing before the send is given up;
    // none: until the user stops it.
    virtual std::optional<std::chrono::milliseconds> ReadSilenceLimit() const { return std::nullopt; }

    // The bytes handed to the device so far, after each step of a download.
    // The window shows the gauge instead and need not listen.
    virtual void ShowBytesSent(const BytesSent&) {}
};

}  // namespace quav
