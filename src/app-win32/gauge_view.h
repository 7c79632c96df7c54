#pragma once

#include "windows_api.h"

#include "window/gauge.h"
#include "window_target.h"

namespace quav::win {

// The gauge drawn by hand: a bar from the left in the fore colour over white,
// and the whole percentage centred, in the inverse of the colours beneath it
// so that it reads over both parts.
class GaugeView : public WindowTarget {
public:
    // Draws `shown`, whose owner calls GaugeChanged when it asks to be drawn again.
    GaugeView(HWND parent, RECT place, HFONT font, const Gauge& shown);
    ~GaugeView();
    GaugeView(const GaugeView&) = delete;
    GaugeView& operator=(const GaugeView&) = delete;

    void GaugeChanged();
    HWND hwnd() const { return hwnd_; }
    // How often the gauge asked to be drawn again.
    int RepaintRequests() const { return repaintRequests_; }

    static void Register(HINSTANCE instance);
    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HDC target);

    HWND hwnd_ = nullptr;
    HFONT font_;
    const Gauge& gauge_;
    int repaintRequests_ = 0;
};

}  // namespace quav::win
