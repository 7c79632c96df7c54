/*
 * Draws a percentage bar in a child window. GaugeChanged only marks the window as out of date; the
 * drawing happens when WM_PAINT or WM_PRINTCLIENT reaches OnMessage, and both lead to Paint, which
 * reads the gauge's colour and percentage afresh. Register has to run before the first view is
 * built, because the constructor creates a window of that class. The gauge is held by reference
 * and so must outlive the view.
 */
#include "gauge_view.h"

#include <string>

namespace quav::win {
namespace {

constexpr const wchar_t* kClassName = L"QuavGauge";

COLORREF Inverse(COLORREF color)
{
    return RGB(255 - GetRValue(color), 255 - GetGValue(color), 255 - GetBValue(color));
}

COLORREF ForeColor(GaugeColor color)
{
    return color == GaugeColor::Red ? RGB(255, 0, 0) : RGB(0, 0, 255);
}

void Fill(HDC dc, const RECT& area, COLORREF color)
{
    SetBkColor(dc, color);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

}  // namespace

void GaugeView::Register(HINSTANCE instance)
{
    RegisterTargetClass(instance, kClassName, nullptr);
}

GaugeView::GaugeView(HWND parent, RECT place, HFONT font, const Gauge& shown) : font_(font), gauge_(shown)
{
    hwnd_ = CreateTargetWindow(*this, 0, kClassName, L"", WS_CHILD | WS_VISIBLE, place, parent);
}

GaugeView::~GaugeView()
{
    DetachTarget(hwnd_);
    // Destroying the parent window destroys this child with it, so the handle may already be dead
    // here.
    if (IsWindow(hwnd_))
        DestroyWindow(hwnd_);
}

void GaugeView::GaugeChanged()
{
    ++repaintRequests_;
    InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT GaugeView::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Claims the background as erased: Paint covers the whole client area itself, and an erase
    // before it would show as a flash.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(hwnd, &paint);
        Paint(dc);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_PRINTCLIENT:  // drawn into a picture of the window
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void GaugeView::Paint(HDC target)
{
    RECT area;
    GetClientRect(hwnd_, &area);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // Drawn off screen first, so that the bar never flickers while it moves.
    const HDC dc = CreateCompatibleDC(target);
    const HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const HGDIOBJ oldFont = SelectObject(dc, font_);

    const COLORREF back = RGB(255, 255, 255);
    const COLORREF fore = ForeColor(gauge_.ForeColor());
    const int percent = gauge_.Percent();
    // The division rounds down: at 33 percent of 200 pixels the bar covers 0 to 66 and the rest 66
    // to 200, so the two share an edge without a gap.
    const RECT bar{0, 0, width * percent / 100, height};
    const RECT rest{bar.right, 0, width, height};
    Fill(dc, rest, back);
    Fill(dc, bar, fore);

    // The text twice, each time clipped to one part.
    const std::wstring text = std::to_wstring(percent) + L"%";
    SetBkMode(dc, TRANSPARENT);
    for (const auto& [part, beneath] : {std::pair{bar, fore}, std::pair{rest, back}}) {
        // At 0 or 100 percent one of the parts is empty and has no text to draw.
        if (part.right <= part.left)
            continue;
        const HRGN clip = CreateRectRgnIndirect(&part);
        SelectClipRgn(dc, clip);
        SetTextColor(dc, Inverse(beneath));
        RECT box = area;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }

    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a device context, so the old objects go
    // back first.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace quav::win
