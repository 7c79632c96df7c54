#include "window/window_host.h"

namespace quav::window {
namespace {

// How long a waiting port rests in the event loop before it tries again.
constexpr std::chrono::milliseconds kPortWaitRest{5};

}  // namespace

std::optional<std::filesystem::path> WindowHost::ChooseFile(const FileRequest& request)
{
    return desktop_.ChooseFile(request);
}

void WindowHost::ShowMessage(const std::string& text, const std::string& detail)
{
    desktop_.Message(text, detail);
}

bool WindowHost::ConfirmStart(const std::string& text)
{
    desktop_.Message(text, {});
    return !Cancelled();
}

Gauge& WindowHost::ProgressGauge()
{
    return model_.Progress().gauge();
}

void WindowHost::ShowProgress()
{
    model_.ShowProgress();
}

void WindowHost::HideProgress()
{
    model_.HideProgress();
}

void WindowHost::SetStatusText(const std::string& text)
{
    model_.SetStatusText(text);
}

bool WindowHost::Yield()
{
    // Every package moves the gauge and the status text; drawing them and
    // taking the user's input once a frame is plenty, and far cheaper.
    if (repaint_.Due(std::chrono::steady_clock::now()))
        desktop_.ProcessEvents();
    return !Cancelled();
}

void WindowHost::Pause(std::chrono::milliseconds duration)
{
    desktop_.WaitProcessingEvents(duration);
}

void WindowHost::StartCountdownTimer()
{
    // The window follows the model and starts its timer.
    model_.Progress().StartCountdown();
}

bool WindowHost::AskRetryAfterTimeout()
{
    return desktop_.AskYesNo("Time-out", "Retry again?");
}

void WindowHost::ShowUsbNotReady()
{
    desktop_.Message("USB not ready", {});
}

bool WindowHost::KeepWaiting()
{
    model_.PortWaiting();
    desktop_.ProcessEvents();
    if (Cancelled())
        return false;
    desktop_.WaitProcessingEvents(kPortWaitRest);
    return !Cancelled();
}

bool WindowHost::KeepReading(const std::filesystem::path&)
{
    // The read itself waits a short slice for input; between slices the
    // window stays live and Cancel ends the reading.
    desktop_.ProcessEvents();
    return !Cancelled();
}

void WindowHost::DeviceProgressing()
{
    model_.PortTookData();
}

void WindowHost::Notice(const std::string& text)
{
    desktop_.Message(text, {});
}

void WindowHost::PortOpening(const std::string& name)
{
    model_.PortOpening(name);
}

void WindowHost::BytesTaken(std::size_t)
{
    model_.PortTookData();
}

}  // namespace quav::window
