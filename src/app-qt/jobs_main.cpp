/*
 * Starts the jobs window and runs it until the event loop ends. Help, version and the display
 * check come before QApplication, whose constructor ends the process when its platform finds no
 * display. Parsing comes after it, because that constructor takes Qt's options out of the
 * arguments. Then settings, dialogs and window are tied together, and the job named on the command
 * line is opened.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "display_check.h"
#include "job_window.h"
#include "jobs_command_line.h"
#include "process/process_start.h"
#include "qt_dialogs.h"
#include "settings/settings.h"
#include "window/app_title.h"
#include "window/window_settings.h"

namespace {

int Run(int argc, char** argv)
{
    if (const auto exitCode = AnswerJobsInformationRequest(argc, argv))
        return *exitCode;
    if (!DisplayAvailable(argc, argv)) {
        std::fprintf(stderr,
                     "quav-jobs: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Use the command line tool instead, for example: quav job run JOB\n");
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quav-jobs"));
    // What Qt left of the arguments.
    std::vector<std::string> left;
    for (const QString& argument : QCoreApplication::arguments())
        left.push_back(argument.toStdString());
    // These point into the strings of left, which must not change or move while they are in use.
    std::vector<char*> pointers;
    for (std::string& argument : left)
        pointers.push_back(argument.data());
    const auto parsed = ParseJobsCommandLine(static_cast<int>(pointers.size()), pointers.data());
    if (const int* exitCode = std::get_if<int>(&parsed))
        return *exitCode;
    const JobsCommandLine& given = std::get<JobsCommandLine>(parsed);

    const quav::window::WindowSettings loaded = quav::window::LoadWindowSettings();
    quav::window::JobWindowModel::Environment environment{loaded.settings, quav::DefaultSettingsPath().string(), {}};
    auto dialogs =
        std::make_unique<QtDialogs>(QCoreApplication::applicationDirPath(), QString::fromUtf8(quav::window::kJobsTitle));
    // Taken before the move below empties dialogs: the window is built with the dialogs, and they
    // get the window as owner afterwards.
    QtDialogs& shownDialogs = *dialogs;
    JobWindow window(std::move(environment), std::move(dialogs));
    shownDialogs.SetOwner(&window);
    using Output = JobWindow::Output;
    // An option that was not given arrives here as an empty string.
    window.Model().KeepWhileRunning(Output::Report, given.report);
    window.Model().KeepWhileRunning(Output::Junit, given.junit);
    window.Model().KeepWhileRunning(Output::Page, given.page);
    window.show();
    if (!given.job.empty())
        window.OpenJob(QString::fromStdString(given.job));
    // Runs once the event loop turns; both captured references are to locals of Run, which outlive
    // app.exec().
    QTimer::singleShot(0, &window, [&loaded, &shownDialogs] { quav::window::ShowSettingsProblem(loaded, shownDialogs); });
    return app.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    return quav::RunProgram("quav-jobs", Run, argc, argv);
}
