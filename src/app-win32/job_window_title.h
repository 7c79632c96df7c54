#pragma once

#include "quav/version.h"

namespace quav::win {

// The job window's caption and its message boxes' caption.
inline constexpr const char* kJobWindowTitle = "QUAV Jobs  " QUAV_VERSION;

}  // namespace quav::win
