#pragma once

#include "quav/version.h"

// The window caption, the application's display name and every message
// box's caption.
inline constexpr const char* kAppTitle = "QUAV Download Tool  " QUAV_VERSION;
