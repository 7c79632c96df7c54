#pragma once

#include "windows_api.h"

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

#include "window/dialogs.h"

namespace quav::win {

// Hands one message to its window; Tab, Esc and Enter first go to the
// window's dialog navigation, as in any dialog.
void DispatchOne(MSG& message);

// Handles every message waiting now. False once the program has been asked to
// quit (the request stays queued for the main loop).
bool PumpPendingMessages();

// Sleeps in the message loop for about `duration`, handling messages as they
// come, so that a wait keeps the windows live without spinning.
void WaitPumping(std::chrono::milliseconds duration);

// The message loop as the window's actions run it between slices of a send.
// Work posted from another thread waits in its queue; a message to the
// window it is given wakes the loop, and the window runs the queue then.
class MessagePump : public window::EventLoop {
public:
    // The message that tells the window to run what was posted.
    static constexpr UINT kRunPosted = WM_APP + 1;

    void ProcessEvents() override { PumpPendingMessages(); }
    void WaitProcessingEvents(std::chrono::milliseconds duration) override { WaitPumping(duration); }
    void Post(std::function<void()> work) override;

    // The window that takes kRunPosted; set before anything is posted.
    void SetWindow(HWND window) { window_ = window; }
    // Runs the work posted so far, on the window's thread.
    void RunPosted();

private:
    HWND window_ = nullptr;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
};

// Runs the message loop until the program is asked to quit; its exit code.
int RunMessageLoop();

}  // namespace quav::win
