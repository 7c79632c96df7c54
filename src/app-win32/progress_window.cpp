/*
 * Draws a progress model as a popup with a gauge, a line of text and a button. The constructor
 * builds the controls and then listens to the model, whose changes reach the window through
 * Render. Input takes the other way: the button, Esc and a close request only call
 * cancelRequested_, and the window hides once the model says it is no longer visible. The
 * destructor cuts both links, model and messages, before the window goes.
 */
#include "progress_window.h"

#include "design_font.h"
#include "text/win32/wide_text.h"

namespace quav::win {
namespace {

constexpr const wchar_t* kClassName = L"QuavProgressWindow";
// Design sizes, passed through Scaled with the window's dpi before use. The whole window is 670 by
// 113: the panel's 75 plus the 38 of the strip below it.
constexpr int kPanelWidth = 670;
constexpr int kPanelHeight = 75;
constexpr int kBevels = 4;  // the border and both bevels, on each side
constexpr int kCancelStrip = 38;

HWND MakeControl(HWND parent, const wchar_t* kind, DWORD style, int id, RECT place, HFONT font)
{
    const HWND control =
        CreateWindowExW(0, kind, L"", WS_CHILD | WS_VISIBLE | style, place.left, place.top, place.right - place.left,
                        place.bottom - place.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

}  // namespace

void ProgressWindow::Register(HINSTANCE instance)
{
    // A system colour stands in for a class brush only as its index plus one.
    RegisterTargetClass(instance, kClassName, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    GaugeView::Register(instance);
}

ProgressWindow::ProgressWindow(HWND owner, window::ProgressModel& model, std::function<void()> cancelRequested,
                               std::function<void()> rendered, std::function<void()> keyboardReleased) :
    model_(model),
    cancelRequested_(std::move(cancelRequested)),
    rendered_(std::move(rendered)),
    keyboardReleased_(std::move(keyboardReleased))
{
    const UINT dpi = owner ? GetDpiForWindow(owner) : USER_DEFAULT_SCREEN_DPI;
    const auto px = [dpi](int pixels) { return Scaled(pixels, dpi); };
    hwnd_ = CreateTargetWindow(*this, WS_EX_CONTROLPARENT, kClassName, L"Progress", WS_POPUP | WS_CLIPCHILDREN,
                               {0, 0, px(kPanelWidth), px(kPanelHeight + kCancelStrip)}, owner);
    font_ = CreateDesignFont(12, false, dpi);
    // The gauge fills the panel inside the bevels: from 4 to 666 across and 4 to 71 down, so 662
    // by 67 before scaling.
    gaugeView_ = std::make_unique<GaugeView>(
        hwnd_, RECT{px(kBevels), px(kBevels), px(kPanelWidth - kBevels), px(kPanelHeight - kBevels)}, font_,
        model_.gauge());
    // The text runs from 8 to 566 and the button from 574 to 662, which leaves a gap of 8 between
    // them and at the right edge.
    waitingLabel_ = MakeControl(hwnd_, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, -1,
                                {px(8), px(kPanelHeight + 6), px(kPanelWidth - 104), px(kPanelHeight + 32)}, font_);
    // The id must be IDCANCEL: the dialog navigation in DispatchOne turns Esc into a command with
    // that id.
    cancelButton_ =
        MakeControl(hwnd_, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL,
                    {px(kPanelWidth - 96), px(kPanelHeight + 6), px(kPanelWidth - 8), px(kPanelHeight + 32)}, font_);

    // Comes after the controls are made, because Render writes to them. The call that follows
    // brings the window in line with the state the model already has.
    model_.SetListener([this](window::ProgressModel::Part part) { Render(part); });
    Render(window::ProgressModel::Part::Window);
}

ProgressWindow::~ProgressWindow()
{
    // The model is only referenced and can change after this object is gone, so the listener that
    // captured `this` goes first.
    model_.SetListener({});
    gaugeView_.reset();
    // Detached before it is destroyed, so that the messages DestroyWindow sends do not reach a
    // half-destroyed object. The window may be gone already, since the system destroys an owned
    // window along with its owner.
    DetachTarget(hwnd_);
    if (IsWindow(hwnd_))
        DestroyWindow(hwnd_);
    // Last, because the controls use the font until they are destroyed.
    DeleteObject(font_);
}

void ProgressWindow::Render(window::ProgressModel::Part part)
{
    using Part = window::ProgressModel::Part;
    switch (part) {
    case Part::Gauge:
        // Returns instead of breaking: a gauge step redraws the gauge alone and does not call
        // rendered_.
        gaugeView_->GaugeChanged();
        return;
    case Part::Raise:
        ShowProgress();
        break;
    case Part::Window:
        SetWindowTextW(cancelButton_, WideFromUtf8(model_.ButtonCaption()).c_str());
        SetWindowTextW(waitingLabel_, WideFromUtf8(model_.WaitingText()).c_str());
        // Compares the model with the real window, so a change of text alone neither hides the
        // window nor raises it again.
        if (!model_.Visible() && Visible()) {
            // Read before hiding, since a hidden window does not stay the active one.
            const bool hadKeyboard = GetActiveWindow() == hwnd_;
            ShowWindow(hwnd_, SW_HIDE);
            if (hadKeyboard && keyboardReleased_)
                keyboardReleased_();
        } else if (model_.Visible() && !Visible()) {
            ShowProgress();
        }
        break;
    }
    if (rendered_)
        rendered_();
}

void ProgressWindow::ShowProgress()
{
    if (!placed_) {
        RECT frame;
        GetWindowRect(hwnd_, &frame);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& work = monitor.rcWork;
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        // Centred in the work area, whose own left and top count as well: with a work area from 0
        // to 1920 and a width of 670, the left edge is 0 + 1250 / 2 = 625.
        SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                     work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        placed_ = true;
    }
    // The keyboard stays where the user left it, in the main window: typing
    // during a send or the countdown is never lost.
    ShowWindow(hwnd_, SW_SHOWNA);
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool ProgressWindow::Visible() const
{
    return IsWindowVisible(hwnd_) != FALSE;
}

void ProgressWindow::PaintPanel(HDC dc) const
{
    // The panel: a single-line border, a raised outer and a sunken inner bevel.
    const UINT dpi = GetDpiForWindow(hwnd_);
    RECT panel{0, 0, Scaled(kPanelWidth, dpi), Scaled(kPanelHeight, dpi)};
    FrameRect(dc, &panel, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&panel, -1, -1);
    DrawEdge(dc, &panel, BDR_RAISEDOUTER | BDR_SUNKENINNER, BF_RECT);
}

LRESULT ProgressWindow::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(hwnd, &paint);
        PaintPanel(dc);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_PRINTCLIENT: {  // drawn into a picture of the window
        const HDC dc = reinterpret_cast<HDC>(wParam);
        RECT client;
        GetClientRect(hwnd, &client);
        // The picture's device context comes from the sender without an erased background, so the
        // background is filled before the panel is drawn.
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        PaintPanel(dc);
        return 0;
    }
    case WM_COMMAND:
        // The button and Esc, through the dialog keys.
        if (LOWORD(wParam) == IDCANCEL && cancelRequested_)
            cancelRequested_();
        return 0;
    case WM_CLOSE:
        // The window goes when its send or countdown ends; a close from the
        // window system asks for that end instead.
        if (cancelRequested_)
            cancelRequested_();
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace quav::win
