#pragma once

#include "windows_api.h"

#include <string>
#include <vector>

// When QUAV_WINDOW_PICTURES names a folder, `name`.bmp there becomes a
// picture of the part of the screen that the windows given cover. Nothing
// happens otherwise.
void TakeWindowPicture(const std::string& name, const std::vector<HWND>& windows);

// The same once the message loop has handled the messages posted before this
// call, as a window that waits in its own loop sees them.
void TakeWindowPictureLater(const std::string& name, const std::vector<HWND>& windows);
