#pragma once

#include "windows_api.h"

namespace quav::win {

// WM_NEXTDLGCTL as the dialog navigation asks it of a window that is no
// dialog: a label's Alt key gives the keyboard to the label, then to the
// control after it. Returns what the message returns.
LRESULT MoveKeyboardAsDialogsDo(HWND window, WPARAM wParam, LPARAM lParam);

}  // namespace quav::win
