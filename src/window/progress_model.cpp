/*
 * Keeps the state of the progress window and tells one listener which part of it changed. The
 * window is visible while shown_ or heldForWaiting_ is set, so Hide alone does not close a window
 * that the waiting words hold up.
 */
#include "window/progress_model.h"

namespace quav::window {

ProgressModel::ProgressModel(int maxValue, int minValue, int progress) : gauge_(maxValue, minValue, progress)
{
    // The handler keeps this object's address, which stays valid because the class cannot be
    // copied.
    gauge_.SetRepaintHandler([this] { Changed(Part::Gauge); });
}

void ProgressModel::Changed(Part part)
{
    if (listener_)
        listener_(part);
}

void ProgressModel::Show()
{
    shown_ = true;
    Changed(Part::Raise);
}

void ProgressModel::Hide()
{
    if (!shown_)
        return;
    shown_ = false;
    Changed(Part::Window);
}

void ProgressModel::StartCountdown()
{
    countdown_ = true;
    Show();
}

void ProgressModel::Tick()
{
    if (!countdown_)
        return;
    // The step counts before the check: from 4 of 5 the bar reaches 5, which is above 5 - 1, and
    // the countdown ends.
    gauge_.SetProgress(gauge_.Progress() + 1);
    if (gauge_.Progress() > gauge_.MaxValue() - 1) {
        countdown_ = false;
        shown_ = false;
        Changed(Part::Window);
    }
}

void ProgressModel::StopCountdown()
{
    if (!countdown_)
        return;
    countdown_ = false;
    gauge_.SetProgress(gauge_.MaxValue());
    shown_ = false;
    Changed(Part::Window);
}

void ProgressModel::ResetGauge()
{
    gauge_.SetProgress(0);
    gauge_.SetMaxValue(100);
    gauge_.SetForeColor(GaugeColor::Blue);
}

void ProgressModel::SetBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    Changed(Part::Window);
}

void ProgressModel::SetWaiting(std::string text)
{
    if (waitingText_ == text)
        return;
    waitingText_ = std::move(text);
    // Empty text removes the words but leaves the hold, so the window stays up until
    // ReleaseWaitingHold.
    if (!waitingText_.empty())
        heldForWaiting_ = true;
    Changed(Part::Window);
}

void ProgressModel::ReleaseWaitingHold()
{
    if (!heldForWaiting_ && waitingText_.empty())
        return;
    heldForWaiting_ = false;
    waitingText_.clear();
    Changed(Part::Window);
}

}  // namespace quav::window
