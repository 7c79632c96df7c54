/*
 * Passes the window actions' requests on: questions and messages go to dialogs_ with owner_ as
 * their window, waits go to the message pump. Until SetOwner is called, the dialogs get a null
 * owner.
 */
#include "window_desktop.h"

#include "message_pump.h"

namespace quav::win {

std::optional<std::filesystem::path> WindowDesktop::ChooseFile(const FileRequest& request)
{
    return dialogs_.ChooseFile(owner_, request);
}

void WindowDesktop::Message(const std::string& text, const std::string& detail)
{
    dialogs_.Message(owner_, text, detail);
}

bool WindowDesktop::AskYesNo(const std::string& caption, const std::string& text)
{
    return dialogs_.AskYesNo(owner_, caption, text);
}

void WindowDesktop::ProcessEvents()
{
    PumpPendingMessages();
}

void WindowDesktop::WaitProcessingEvents(std::chrono::milliseconds duration)
{
    WaitPumping(duration);
}

}  // namespace quav::win
