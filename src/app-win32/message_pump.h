#pragma once

#include "windows_api.h"

#include <chrono>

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
class MessagePump : public window::EventLoop {
public:
    void ProcessEvents() override { PumpPendingMessages(); }
    void WaitProcessingEvents(std::chrono::milliseconds duration) override { WaitPumping(duration); }
};

// Runs the message loop until the program is asked to quit; its exit code.
int RunMessageLoop();

}  // namespace quav::win
