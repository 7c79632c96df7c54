#pragma once

#include "window/dialogs.h"

// Qt's event loop, run between the slices of a send and while a port waits.
class QtEventLoop : public quav::window::EventLoop {
public:
    void ProcessEvents() override;
    void WaitProcessingEvents(std::chrono::milliseconds duration) override;
};
