#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "window/dialogs.h"

namespace quav::window::testing {

// The window's loop as a queue: work posted from another thread waits
// there until the test runs it, as a toolkit's loop would at its next turn.
class PostedWork : public EventLoop {
public:
    void ProcessEvents() override { RunPosted(); }
    void WaitProcessingEvents(std::chrono::milliseconds) override { RunPosted(); }
    void Post(std::function<void()> work) override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            posted_.push_back(std::move(work));
        }
        arrived_.notify_all();
    }

    // Runs what has been posted so far; how many.
    int RunPosted()
    {
        std::deque<std::function<void()>> due;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            due.swap(posted_);
        }
        for (const auto& work : due)
            work();
        return static_cast<int>(due.size());
    }

    // Waits for work to be posted, then runs it; false when none came
    // within `guard` (a hang, not a measure).
    bool RunPostedWhenItComes(std::chrono::seconds guard = std::chrono::seconds(20))
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!arrived_.wait_for(lock, guard, [this] { return !posted_.empty(); }))
                return false;
        }
        return RunPosted() > 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace quav::window::testing
