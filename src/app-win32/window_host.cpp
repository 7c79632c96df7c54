/*
 * Carries out a running action's requests through the main window's dialogs, progress window and
 * timer, and through the message pump. Cancelling is a flag: a message handled during a pump can
 * set it, and the action learns of it when ConfirmStart, Yield or KeepWaiting returns false. The
 * flag stays set until ResetCancel.
 */
#include "window_host.h"

#include "main_window.h"
#include "message_pump.h"

namespace quav::win {
namespace {

// How long a waiting port rests in the message loop before it tries again.
constexpr std::chrono::milliseconds kPortWaitRest{5};

}  // namespace

WindowHost::WindowHost(MainWindow& window) : window_(window) {}

std::optional<std::filesystem::path> WindowHost::ChooseFile(const FileRequest& request)
{
    return window_.dialogs().ChooseFile(window_.hwnd(), request);
}

void WindowHost::ShowMessage(const std::string& text, const std::string& detail)
{
    window_.dialogs().Message(window_.hwnd(), text, detail);
}

bool WindowHost::ConfirmStart(const std::string& text)
{
    window_.dialogs().Message(window_.hwnd(), text, {});
    // The box gives no answer of its own; only a cancel set before or while it was open makes this
    // false.
    return !cancelled_;
}

Gauge& WindowHost::ProgressGauge()
{
    return window_.progressWindow() ? window_.progressWindow()->gauge() : spare_;
}

void WindowHost::ShowProgress()
{
    if (window_.progressWindow())
        window_.progressWindow()->Show();
}

void WindowHost::HideProgress()
{
    if (window_.progressWindow())
        window_.progressWindow()->Hide();
}

void WindowHost::SetStatusText(const std::string& text)
{
    window_.SetStatusText(text);
}

bool WindowHost::Yield()
{
    PumpPendingMessages();
    return !cancelled_;
}

void WindowHost::Pause(std::chrono::milliseconds duration)
{
    WaitPumping(duration);
}

void WindowHost::StartCountdownTimer()
{
    window_.StartCountdownTimer();
}

bool WindowHost::AskRetryAfterTimeout()
{
    return window_.dialogs().AskYesNo(window_.hwnd(), "Time-out", "Retry again?");
}

void WindowHost::ShowUsbNotReady()
{
    window_.dialogs().Message(window_.hwnd(), "USB not ready", {});
}

bool WindowHost::KeepWaiting()
{
    PumpPendingMessages();
    // Tested before the rest, so a cancel just handled skips those 5 ms, and again after it,
    // because WaitPumping handles messages too.
    if (cancelled_)
        return false;
    WaitPumping(kPortWaitRest);
    return !cancelled_;
}

void WindowHost::Notice(const std::string& text)
{
    window_.dialogs().Message(window_.hwnd(), text, {});
}

}  // namespace quav::win
