#pragma once

#include "windows_api.h"

namespace quav::win {

// An object that owns a window of a class of its own and handles its
// messages, from WM_NCCREATE to WM_NCDESTROY.
class WindowTarget {
public:
    virtual LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~WindowTarget() = default;
};

// Registers a class whose windows hand their messages to the target that
// created them. Registering a class twice is harmless.
void RegisterTargetClass(HINSTANCE instance, const wchar_t* name, HBRUSH background, HICON icon = nullptr);

// A window of such a class, its messages going to `target`. A window of the
// target's outlives the target only once DetachTarget has been called.
HWND CreateTargetWindow(WindowTarget& target, DWORD exStyle, const wchar_t* className, const wchar_t* title,
                        DWORD style, RECT place, HWND parent);

// The window's messages go to the default handling from now on.
void DetachTarget(HWND hwnd);

}  // namespace quav::win
