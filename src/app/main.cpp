/*
 * Answers information requests and checks for a display before a QApplication exists, then loads
 * the settings, builds the main window and runs its event loop. A settings error does not stop the
 * start: its text is kept and shown once the window is up. Each stage that ends the run supplies
 * the exit code.
 */
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QTimer>

#include "app_title.h"
#include "display_check.h"
#include "information_request.h"
#include "qt_dialogs.h"
#include "connection/system_connections.h"
#include "settings/settings.h"
#include "main_window.h"
#include "process/process_start.h"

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

    quav::Settings settings;
    // Filled in first, because a SettingsError out of LoadSettings skips the assignment and leaves
    // this object as it is.
    settings.ports = quav::DefaultPortMap();
    std::string settingsError;
    const std::filesystem::path settingsFile = quav::DefaultSettingsPath();
    try {
        settings = quav::LoadSettings(settingsFile);
        quav::ApplyUsbVendorEnvironment(settings);
    } catch (const quav::SettingsError& error) {
        settingsError = error.what();
    }

    auto dialogs = std::make_unique<QtDialogs>(QCoreApplication::applicationDirPath());
    MainWindow form(settings, std::move(dialogs));
    form.UseConnections(quav::SystemConnectionCatalog(settings, settingsFile));
    form.show();
    if (!settingsError.empty()) {
        // A zero timer fires only once exec() runs, so the message comes up over a window already
        // shown.
        QTimer::singleShot(0, &form, [&form, settingsError] {
            form.dialogs().Message(&form, "The settings file cannot be used; the defaults apply.", settingsError);
        });
    }
    return app.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    return quav::RunProgram("quav-download-tool", Run, argc, argv);
}
