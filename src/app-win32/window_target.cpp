/*
 * Connects a window to the C++ object that handles its messages. CreateTargetWindow passes the
 * object as the creation parameter, TargetProcedure stores it in the window's user data at
 * WM_NCCREATE, and later messages are looked up there. Once the pointer is cleared, messages get
 * the default handling.
 */
#include "window_target.h"

namespace quav::win {
namespace {

LRESULT CALLBACK TargetProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* target = reinterpret_cast<WindowTarget*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Null for messages sent ahead of WM_NCCREATE, such as WM_GETMINMAXINFO, and after
    // DetachTarget.
    if (!target)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    const LRESULT result = target->OnMessage(hwnd, message, wParam, lParam);
    // Cleared after the call, so the target still receives WM_NCDESTROY itself.
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return result;
}

}  // namespace

void RegisterTargetClass(HINSTANCE instance, const wchar_t* name, HBRUSH background, HICON icon)
{
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = TargetProcedure;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = background;
    type.hIcon = icon;
    type.lpszClassName = name;
    RegisterClassExW(&type);
}

HWND CreateTargetWindow(WindowTarget& target, DWORD exStyle, const wchar_t* className, const wchar_t* title,
                        DWORD style, RECT place, HWND parent)
{
    // OnMessage already runs during this call, before the target has been given the handle it
    // returns.
    return CreateWindowExW(exStyle, className, title, style, place.left, place.top, place.right - place.left,
                           place.bottom - place.top, parent, nullptr, GetModuleHandleW(nullptr), &target);
}

void DetachTarget(HWND hwnd)
{
    if (IsWindow(hwnd))
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
}

}  // namespace quav::win
