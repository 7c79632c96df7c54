#include "gui_host.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "dialogs.h"
#include "main_window.h"

namespace {

// How long a waiting port rests in the event loop before it tries again.
constexpr std::chrono::milliseconds kPortWaitRest{5};

}  // namespace

void WaitProcessingEvents(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

GuiHost::GuiHost(MainWindow& form, Dialogs& dialogs) : form_(form), dialogs_(dialogs) {}

bool GuiHost::Cancelled() const
{
    return form_.Model().CancelRequested();
}

std::optional<std::filesystem::path> GuiHost::ChooseFile(const quav::FileRequest& request)
{
    return dialogs_.ChooseFile(&form_, request);
}

void GuiHost::ShowMessage(const std::string& text, const std::string& detail)
{
    dialogs_.Message(&form_, text, detail);
}

bool GuiHost::ConfirmStart(const std::string& text)
{
    dialogs_.Message(&form_, text, {});
    return !Cancelled();
}

quav::Gauge& GuiHost::ProgressGauge()
{
    return form_.Model().Progress().gauge();
}

void GuiHost::ShowProgress()
{
    form_.Model().ShowProgress();
}

void GuiHost::HideProgress()
{
    form_.Model().HideProgress();
}

void GuiHost::SetStatusText(const std::string& text)
{
    form_.Model().SetStatusText(text);
}

bool GuiHost::Yield()
{
    // Every package moves the gauge and the status text; drawing them and
    // taking the user's input once a frame is plenty, and far cheaper.
    if (repaint_.Due(std::chrono::steady_clock::now()))
        QCoreApplication::processEvents();
    return !Cancelled();
}

void GuiHost::SendEnded()
{
    repaint_.Reset();
}

void GuiHost::Pause(std::chrono::milliseconds duration)
{
    WaitProcessingEvents(duration);
}

void GuiHost::StartCountdownTimer()
{
    form_.StartCountdownTimer();
}

bool GuiHost::AskRetryAfterTimeout()
{
    return dialogs_.AskYesNo(&form_, "Time-out", "Retry again?");
}

void GuiHost::ShowUsbNotReady()
{
    dialogs_.Message(&form_, "USB not ready", {});
}

bool GuiHost::KeepWaiting()
{
    form_.Model().PortWaiting();
    QCoreApplication::processEvents();
    if (Cancelled())
        return false;
    WaitProcessingEvents(kPortWaitRest);
    return !Cancelled();
}

void GuiHost::Notice(const std::string& text)
{
    dialogs_.Message(&form_, text, {});
}

void GuiHost::PortOpening(const std::string& name)
{
    form_.Model().PortOpening(name);
}

void GuiHost::BytesTaken(std::size_t)
{
    form_.Model().PortTookData();
}
