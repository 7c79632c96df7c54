#pragma once

#include <QObject>

#include "window/dialogs.h"

// Qt's event loop, run between the slices of a send and while a port waits.
class QtEventLoop : public quav::window::EventLoop {
public:
    void ProcessEvents() override;
    void WaitProcessingEvents(std::chrono::milliseconds duration) override;
    void Post(std::function<void()> work) override;

private:
    // Work posted to it runs on the thread that made the loop, and is
    // dropped with it.
    QObject receiver_;
};
