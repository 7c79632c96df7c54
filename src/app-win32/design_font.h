#pragma once

#include "windows_api.h"

namespace quav::win {

// The designed face, "MS Sans Serif", or the nearest sans-serif this system
// has, with a line (ascent and descent) of `height` pixels at 96 dots per
// inch, scaled to `dpi`. The caller deletes it.
HFONT CreateDesignFont(int height, bool bold, UINT dpi);

// A length in designed pixels at `dpi`.
int Scaled(int pixels, UINT dpi);

}  // namespace quav::win
