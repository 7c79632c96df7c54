/*
 * Starts the download tool's window and runs it until the event loop ends. Information requests
 * and a missing display are dealt with before QApplication exists, each with its own exit code.
 * Work that may take time or open a message is queued with zero timers, so it starts from the
 * event loop, after show().
 */
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QTimer>

#include "display_check.h"
#include "information_request.h"
#include "main_window.h"
#include "process/process_start.h"
#include "qt_dialogs.h"
#include "window/window_settings.h"

namespace {

int Run(int argc, char** argv)
{
    if (const auto exitCode = AnswerInformationRequest(argc, argv))
        return *exitCode;
    if (!DisplayAvailable(argc, argv)) {
        std::fprintf(stderr,
                     "quav-download-tool: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Use the command line tool instead, for example: quav --help\n");
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quav-download-tool"));

    const quav::window::WindowSettings loaded = quav::window::LoadWindowSettings();
    auto dialogs = std::make_unique<QtDialogs>(QCoreApplication::applicationDirPath());
    // The move below empties dialogs, and the owner can be set only once the window exists.
    QtDialogs& shownDialogs = *dialogs;
    MainWindow form(loaded.settings, std::move(dialogs));
    shownDialogs.SetOwner(&form);
    form.OfferSystemConnections();
    form.show();
    // Once the window is up, so that the browse's start never holds it back.
    QTimer::singleShot(0, &form, [&form] { form.BrowseNetworkPrinters(); });
    // Both captured references are to locals of Run, which live until app.exec() has returned.
    QTimer::singleShot(0, &form, [&loaded, &shownDialogs] { quav::window::ShowSettingsProblem(loaded, shownDialogs); });
    return app.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    return quav::RunProgram("quav-download-tool", Run, argc, argv);
}
