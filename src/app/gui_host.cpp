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
    return !cancelled_;
}

quav::Gauge& GuiHost::ProgressGauge()
{
    return form_.progressWindow ? form_.progressWindow->gaugeWidget->gauge() : spare_;
}

void GuiHost::ShowProgress()
{
    if (form_.progressWindow)
        form_.progressWindow->ShowProgress();
}

void GuiHost::HideProgress()
{
    if (form_.progressWindow)
        form_.progressWindow->hide();
}

void GuiHost::SetStatusText(const std::string& text)
{
    form_.SetStatusText(QString::fromStdString(text));
}

bool GuiHost::Yield()
{
    QCoreApplication::processEvents();
    return !cancelled_;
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
    QCoreApplication::processEvents();
    if (cancelled_)
        return false;
    WaitProcessingEvents(kPortWaitRest);
    return !cancelled_;
}

void GuiHost::Notice(const std::string& text)
{
    dialogs_.Message(&form_, text, {});
}
