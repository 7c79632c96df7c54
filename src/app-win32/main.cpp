#include "windows_api.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "dialogs.h"
#include "information_request.h"
#include "main_window.h"
#include "message_pump.h"
#include "text/utf8_main.h"
#include "window/window_settings.h"

namespace {

std::filesystem::path ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A path that does not fit is cut off and reported with the full buffer size, so only a
        // smaller length is complete: 300 characters fail at 260 and fit at 520.
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

int Utf8Main(int argc, char** argv)
{
    if (const auto exitCode = quav::win::AnswerInformationRequest(argc, argv))
        return *exitCode;
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);

    const quav::window::WindowSettings loaded = quav::window::LoadWindowSettings();
    quav::win::MainWindow::Register(GetModuleHandleW(nullptr));
    auto dialogs = std::make_unique<quav::win::SystemDialogs>(ProgramFolder());
    quav::win::SystemDialogs& shownDialogs = *dialogs;
    quav::win::MainWindow window(loaded.settings, std::move(dialogs));
    shownDialogs.SetOwner(window.hwnd());
    window.SetClosedHandler([] { PostQuitMessage(0); });
    window.OfferSystemConnections();
    window.Show(SW_SHOWDEFAULT);
    window.BrowseNetworkPrinters();
    quav::window::ShowSettingsProblem(loaded, shownDialogs);
    return quav::win::RunMessageLoop();
}
