#include "dialog_navigation.h"

namespace quav::win {

LRESULT MoveKeyboardAsDialogsDo(HWND window, WPARAM wParam, LPARAM lParam)
{
    const HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                       : GetNextDlgTabItem(window, GetFocus(), wParam != 0);
    if (target)
        SetFocus(target);
    return 0;
}

}  // namespace quav::win
