#include "windows_api.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "information_request.h"
#include "job_dialogs.h"
#include "job_window.h"
#include "job_window_title.h"
#include "message_pump.h"
#include "settings/settings.h"
#include "text/utf8_main.h"
#include "text/utf8_path.h"
#include "text/win32/wide_text.h"
#include "window/window_settings.h"

namespace {

const quav::win::ProgramInformation kJobsInformation{
    "quav-jobs", quav::win::kJobWindowTitle,
    "Usage: quav-jobs.exe [JOB] [--version] [--help]\n"
    "The QUAV job window: runs a job file on many printers at once, as quav.exe job run does, with a row per "
    "printer; JOB is opened and checked at the start.\n"};

int Refuse(const std::string& text)
{
    MessageBoxW(nullptr, quav::WideFromUtf8(text).c_str(), quav::WideFromUtf8(quav::win::kJobWindowTitle).c_str(),
                MB_OK | MB_ICONERROR);
    return 2;
}

}  // namespace

int Utf8Main(int argc, char** argv)
{
    if (const auto exitCode = quav::win::AnswerInformationRequest(argc, argv, kJobsInformation))
        return *exitCode;
    std::string jobFile;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.size() > 1 && argument[0] == '-')
            return Refuse("quav-jobs.exe: unknown option " + argument + "\n\n" + kJobsInformation.help);
        if (!jobFile.empty())
            return Refuse("quav-jobs.exe: one job file at a time, not " + jobFile + " and " + argument);
        jobFile = argument;
    }

    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    const quav::window::WindowSettings loaded = quav::window::LoadWindowSettings();
    quav::win::JobWindow::Register(GetModuleHandleW(nullptr));
    auto dialogs = std::make_unique<quav::win::SystemJobDialogs>();
    quav::win::SystemJobDialogs& shownDialogs = *dialogs;
    quav::win::JobWindow window({loaded.settings, quav::Utf8Path(quav::DefaultSettingsPath()), {}},
                                std::move(dialogs));
    shownDialogs.SetOwner(window.hwnd());
    window.SetClosedHandler([] { PostQuitMessage(0); });
    if (!jobFile.empty())
        window.OpenJob(jobFile);
    window.Show(SW_SHOWDEFAULT);
    if (!loaded.problem.empty())
        shownDialogs.Warn("The settings file cannot be used; the defaults apply.\n\n" + loaded.problem);
    return quav::win::RunMessageLoop();
}
