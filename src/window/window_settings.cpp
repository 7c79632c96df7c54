/*
 * Loads the settings at start-up and keeps an error's text, so that it can be shown later, when
 * there is a window.
 */
#include "window/window_settings.h"

namespace quav::window {

WindowSettings LoadWindowSettings()
{
    WindowSettings loaded;
    // Set before the try: when LoadSettings throws, nothing is assigned and these ports remain.
    loaded.settings.ports = DefaultPortMap();
    try {
        loaded.settings = LoadSettings(DefaultSettingsPath());
        ApplyUsbVendorEnvironment(loaded.settings);
    } catch (const SettingsError& error) {
        loaded.problem = error.what();
    }
    return loaded;
}

void ShowSettingsProblem(const WindowSettings& loaded, Dialogs& dialogs)
{
    if (!loaded.problem.empty())
        dialogs.Message("The settings file cannot be used; the defaults apply.", loaded.problem);
}

}  // namespace quav::window
