#pragma once

#include "quav/version.h"

namespace quav::window {

// The main window's caption, the application's display name and every
// message box's caption, in both desktop windows.
inline constexpr const char* kAppTitle = "QUAV Download Tool  " QUAV_VERSION;

}  // namespace quav::window
