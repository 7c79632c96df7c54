#pragma once

#include <string>

#include "settings/settings.h"
#include "window/dialogs.h"

namespace quav::window {

// The settings a desktop window starts with: the user's file, or the
// defaults with the reason the file could not be used.
struct WindowSettings {
    Settings settings;
    std::string problem;  // empty when the file was used (or there is none)
};

WindowSettings LoadWindowSettings();

// Tells the user, once the window is up, why the defaults apply; nothing when
// the settings file was used.
void ShowSettingsProblem(const WindowSettings& loaded, Dialogs& dialogs);

}  // namespace quav::window
