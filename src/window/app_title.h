#pragma once

#include "quav/version.h"

namespace quav::window {

// The main window's caption, the application's display name and every
// message box's caption, in both desktop windows.
inline constexpr const char* kAppTitle = "QUAV Download Tool  " QUAV_VERSION;
// The job window's caption and its message boxes', in the same style.
inline constexpr const char* kJobsTitle = "QUAV Jobs  " QUAV_VERSION;

}  // namespace quav::window
