#pragma once

#include "windows_api.h"

#include <functional>
#include <memory>

#include "gauge_view.h"

namespace quav::win {

// The borderless progress window: one gauge, and a Cancel button (Esc too)
// so that a send can always be stopped.
class ProgressWindow {
public:
    // Sets the gauge's maximum, then minimum, then position; a maximum of 0
    // is ignored by the gauge.
    ProgressWindow(HWND owner, std::function<void()> cancelRequested, int maxValue, int minValue, int progress);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // Shows the window and brings it to the front; the first showing puts it
    // at the centre of the screen, later ones leave it where it is.
    void Show();
    void Hide();
    bool Visible() const;

    Gauge& gauge() { return gaugeView_->gauge(); }
    const GaugeView& gaugeView() const { return *gaugeView_; }
    HWND hwnd() const { return hwnd_; }
    HWND cancelButton() const { return cancelButton_; }

    static void Register(HINSTANCE instance);

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    HWND cancelButton_ = nullptr;
    HFONT font_ = nullptr;
    std::unique_ptr<GaugeView> gaugeView_;
    std::function<void()> cancelRequested_;
    bool placed_ = false;
};

}  // namespace quav::win
