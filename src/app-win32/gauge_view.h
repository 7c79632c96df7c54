#pragma once

#include "windows_api.h"

#include "download/gauge.h"

namespace quav::win {

// The gauge drawn by hand: a bar from the left in the fore colour over white,
// and the whole percentage centred, in the inverse of the colours beneath it
// so that it reads over both parts.
class GaugeView {
public:
    GaugeView(HWND parent, RECT place, HFONT font);
    ~GaugeView();
    GaugeView(const GaugeView&) = delete;
    GaugeView& operator=(const GaugeView&) = delete;

    Gauge& gauge() { return gauge_; }
    HWND hwnd() const { return hwnd_; }
    // How often the gauge asked to be drawn again.
    int RepaintRequests() const { return repaintRequests_; }

    static void Register(HINSTANCE instance);

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HDC target);

    HWND hwnd_ = nullptr;
    HFONT font_;
    Gauge gauge_;
    int repaintRequests_ = 0;
};

}  // namespace quav::win
