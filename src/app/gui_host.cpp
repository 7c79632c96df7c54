/*
 * Passes questions and messages on to the dialogs, with the main form as their parent, and lets Qt
 * events through either once or for a given time.
 */
#include "gui_host.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "dialogs.h"

void WaitProcessingEvents(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    // Queued before exec(), so that even a zero duration finds the loop running when quit arrives.
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

std::optional<std::filesystem::path> GuiDesktop::ChooseFile(const quav::FileRequest& request)
{
    return dialogs_.ChooseFile(&form_, request);
}

void GuiDesktop::Message(const std::string& text, const std::string& detail)
{
    dialogs_.Message(&form_, text, detail);
}

bool GuiDesktop::AskYesNo(const std::string& caption, const std::string& text)
{
    return dialogs_.AskYesNo(&form_, caption, text);
}

void GuiDesktop::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void GuiDesktop::WaitProcessingEvents(std::chrono::milliseconds duration)
{
    ::WaitProcessingEvents(duration);
}
