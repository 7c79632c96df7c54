#pragma once

#include <chrono>

namespace quav::window {

// Lets a send redraw and take the user's input about once a frame instead of
// after every package: the packages still move the gauge and the status
// text, but the event loop runs at most every `interval` of wall time.
class RepaintThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFrame{16};

    explicit RepaintThrottle(std::chrono::milliseconds interval = kFrame) : interval_(interval) {}

    // True when the last repaint is at least one interval ago; the caller
    // then repaints, and the interval starts again.
    bool Due(Clock::time_point now)
    {
        if (now - last_ < interval_)
            return false;
        last_ = now;
        return true;
    }
    // The next Due is true, as at the end of a send.
    void Reset() { last_ = {}; }

private:
    std::chrono::milliseconds interval_;
    Clock::time_point last_{};
};

}  // namespace quav::window
