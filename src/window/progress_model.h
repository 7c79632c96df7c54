#pragma once

#include <functional>
#include <string>

#include "window/gauge.h"

namespace quav::window {

// The progress window as both desktop front ends show it: the gauge, whether
// the window is up, the red countdown after a DL-mode download, the words
// shown while the printer takes nothing, and what its button says.
class ProgressModel {
public:
    enum class Part {
        Gauge,   // the gauge must be drawn again
        Window,  // visibility, countdown, waiting text or button caption changed
        Raise,   // shown by a download: up and in front, even if it was up already
    };
    using Listener = std::function<void(Part)>;

    static constexpr int kCountdownSteps = 5;
    static constexpr int kCountdownIntervalMs = 1000;

    // Sets the gauge's maximum, then minimum, then position; a maximum of 0
    // is ignored, so (0, 0, 0) starts at 0 of 100.
    ProgressModel(int maxValue = 0, int minValue = 0, int progress = 0);
    ProgressModel(const ProgressModel&) = delete;
    ProgressModel& operator=(const ProgressModel&) = delete;

    void SetListener(Listener listener) { listener_ = std::move(listener); }

    Gauge& gauge() { return gauge_; }
    const Gauge& gauge() const { return gauge_; }

    bool Visible() const { return shown_ || heldForWaiting_; }
    void Show();
    void Hide();

    // The red countdown, its gauge already set by the download: shown, and
    // one Tick a second from now on.
    void StartCountdown();
    bool CountdownRunning() const { return countdown_; }
    // One step; the fifth stops the countdown and hides the window.
    void Tick();
    // Ends the countdown at once: the bar full, the window hidden.
    void StopCountdown();

    // While an action runs the button stops it; afterwards it only closes
    // the countdown, whose download is done.
    const char* ButtonCaption() const { return countdown_ && !busy_ ? "Close" : "Cancel"; }

    // Words about a printer that takes nothing; empty while it takes data.
    const std::string& WaitingText() const { return waitingText_; }

    // Back to the gauge at start-up: blue, 0 of 100.
    void ResetGauge();

    // Kept by the main window's model.
    void SetBusy(bool busy);
    void SetWaiting(std::string text);  // shows the window while the text is set
    void ReleaseWaitingHold();          // the action is over: the window is the downloads' again

private:
    void Changed(Part part);

    Gauge gauge_;
    Listener listener_;
    bool shown_ = false;
    bool heldForWaiting_ = false;
    bool countdown_ = false;
    bool busy_ = false;
    std::string waitingText_;
};

}  // namespace quav::window
