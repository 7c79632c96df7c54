/*
 * Starts the window program: it loads the settings, builds the main window and returns the message
 * loop's result as the exit code. A settings error is held back until the window is shown, so that
 * its message has an owner.
 */
#include "windows_api.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "dialogs.h"
#include "main_window.h"
#include "message_pump.h"
#include "connection/system_connections.h"
#include "settings/settings.h"
#include "text/utf8_main.h"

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

int Utf8Main(int, char**)
{
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);

    quav::Settings settings;
    // If LoadSettings throws, its assignment never happens and this port map stays in force.
    settings.ports = quav::DefaultPortMap();
    std::string settingsError;
    try {
        settings = quav::LoadSettings(quav::DefaultSettingsPath());
        quav::ApplyUsbVendorEnvironment(settings);
    } catch (const quav::SettingsError& error) {
        settingsError = error.what();
    }

    quav::win::MainWindow::Register(GetModuleHandleW(nullptr));
    quav::win::MainWindow window(settings, std::make_unique<quav::win::SystemDialogs>(ProgramFolder()));
    // Closing the window does not end the message loop by itself; the quit message does.
    window.SetClosedHandler([] { PostQuitMessage(0); });
    window.UseConnections(quav::SystemConnectionCatalog(settings, quav::DefaultSettingsPath()));
    window.Show(SW_SHOWDEFAULT);
    if (!settingsError.empty())
        window.dialogs().Message(window.hwnd(), "The settings file cannot be used; the defaults apply.", settingsError);
    return quav::win::RunMessageLoop();
}
