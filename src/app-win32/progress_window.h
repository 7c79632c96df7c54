#pragma once

#include "windows_api.h"

#include <functional>
#include <memory>

#include "gauge_view.h"
#include "window/progress_model.h"
#include "window_target.h"

namespace quav::win {

// The borderless progress window: one gauge, the words shown while the
// printer takes nothing, and a button (Esc too) that stops the send or
// closes the countdown. Draws its model and forwards the button.
class ProgressWindow : public WindowTarget {
public:
    // `rendered` follows every change of the model, once the window shows
    // it; `keyboardReleased` runs when the window is hidden while it had the
    // keyboard (a click on it gave it).
    ProgressWindow(HWND owner, window::ProgressModel& model, std::function<void()> cancelRequested,
                   std::function<void()> rendered, std::function<void()> keyboardReleased);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    bool Visible() const;

    const GaugeView& gaugeView() const { return *gaugeView_; }
    HWND hwnd() const { return hwnd_; }
    HWND cancelButton() const { return cancelButton_; }
    HWND waitingLabel() const { return waitingLabel_; }

    static void Register(HINSTANCE instance);
    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Render(window::ProgressModel::Part part);
    // Shows the window and brings it to the front; the first showing puts it
    // at the centre of the screen, later ones leave it where it is. It never
    // takes the keyboard: Esc reaches the main window, which stops the send.
    void ShowProgress();
    void PaintPanel(HDC dc) const;

    window::ProgressModel& model_;
    HWND hwnd_ = nullptr;
    HWND cancelButton_ = nullptr;
    HWND waitingLabel_ = nullptr;
    HFONT font_ = nullptr;
    std::unique_ptr<GaugeView> gaugeView_;
    std::function<void()> cancelRequested_;
    std::function<void()> rendered_;
    std::function<void()> keyboardReleased_;
    bool placed_ = false;
};

}  // namespace quav::win
