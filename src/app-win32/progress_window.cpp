#include "progress_window.h"

#include "design_font.h"

namespace quav::win {
namespace {

constexpr const wchar_t* kClassName = L"QuavProgressWindow";
constexpr int kPanelWidth = 670;
constexpr int kPanelHeight = 75;
constexpr int kBevels = 4;  // the border and both bevels, on each side
constexpr int kCancelStrip = 38;

}  // namespace

void ProgressWindow::Register(HINSTANCE instance)
{
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = Procedure;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = kClassName;
    RegisterClassExW(&type);
    GaugeView::Register(instance);
}

ProgressWindow::ProgressWindow(HWND owner, std::function<void()> cancelRequested, int maxValue, int minValue,
                               int progress) :
    cancelRequested_(std::move(cancelRequested))
{
    const UINT dpi = owner ? GetDpiForWindow(owner) : USER_DEFAULT_SCREEN_DPI;
    const auto px = [dpi](int pixels) { return Scaled(pixels, dpi); };
    hwnd_ =
        CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"Progress", WS_POPUP | WS_CLIPCHILDREN, 0, 0, px(kPanelWidth),
                        px(kPanelHeight + kCancelStrip), owner, nullptr, GetModuleHandleW(nullptr), this);
    font_ = CreateDesignFont(12, false, dpi);
    gaugeView_ = std::make_unique<GaugeView>(
        hwnd_, RECT{px(kBevels), px(kBevels), px(kPanelWidth - kBevels), px(kPanelHeight - kBevels)}, font_);
    cancelButton_ =
        CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                        px(kPanelWidth - 96), px(kPanelHeight + 6), px(88), px(26), hwnd_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(cancelButton_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

    Gauge& shown = gauge();
    shown.SetMaxValue(maxValue);
    shown.SetMinValue(minValue);
    shown.SetProgress(progress);
}

ProgressWindow::~ProgressWindow()
{
    gaugeView_.reset();
    if (IsWindow(hwnd_)) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    DeleteObject(font_);
}

void ProgressWindow::Show()
{
    if (!placed_) {
        RECT window;
        GetWindowRect(hwnd_, &window);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& work = monitor.rcWork;
        const int width = window.right - window.left;
        const int height = window.bottom - window.top;
        SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                     work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        placed_ = true;
    }
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    // Esc reaches the window only while it has the keyboard.
    SetFocus(cancelButton_);
}

void ProgressWindow::Hide()
{
    ShowWindow(hwnd_, SW_HIDE);
}

bool ProgressWindow::Visible() const
{
    return IsWindowVisible(hwnd_) != FALSE;
}

LRESULT CALLBACK ProgressWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* window = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        // The panel: a single-line border, a raised outer and a sunken inner bevel.
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(hwnd, &paint);
        const UINT dpi = GetDpiForWindow(hwnd);
        RECT panel{0, 0, Scaled(kPanelWidth, dpi), Scaled(kPanelHeight, dpi)};
        FrameRect(dc, &panel, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&panel, -1, -1);
        DrawEdge(dc, &panel, BDR_RAISEDOUTER | BDR_SUNKENINNER, BF_RECT);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_COMMAND:
        // The Cancel button and Esc, through the dialog keys.
        if (LOWORD(wParam) == IDCANCEL && window && window->cancelRequested_)
            window->cancelRequested_();
        return 0;
    case WM_CLOSE:
        // The window goes when its send or countdown ends; a close from the
        // window system asks for that end instead.
        if (window && window->cancelRequested_)
            window->cancelRequested_();
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace quav::win
