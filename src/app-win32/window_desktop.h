#pragma once

#include "windows_api.h"

#include "dialogs.h"
#include "window/window_host.h"

namespace quav::win {

// The system's part in the window's actions: the main window's dialogs and
// the message loop, pumped between slices of a send.
class WindowDesktop : public window::Desktop {
public:
    explicit WindowDesktop(Dialogs& dialogs) : dialogs_(dialogs) {}

    // The window the dialogs belong to.
    void SetOwner(HWND owner) { owner_ = owner; }

    std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) override;
    void Message(const std::string& text, const std::string& detail) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void ProcessEvents() override;
    void WaitProcessingEvents(std::chrono::milliseconds duration) override;

private:
    Dialogs& dialogs_;
    HWND owner_ = nullptr;
};

}  // namespace quav::win
