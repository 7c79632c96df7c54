#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "connection/connection_catalog.h"
#include "window/dialogs.h"

namespace quav::window {

// How long the window looks for network printers once it shows: answers
// typically come within 2 to 2.5 s.
inline constexpr std::chrono::milliseconds kPrinterBrowseTime{3000};

// One browse for network printers on a thread of its own, so that the window
// never waits for it; what it found is handed over on the window's loop.
class PrinterBrowse {
public:
    using Browse = decltype(SystemDevices::browsePrinters);
    using Found = std::function<void(const BrowseResult&)>;

    explicit PrinterBrowse(EventLoop& events) : events_(events) {}
    // Stops a browse still running; its result is never handed over.
    ~PrinterBrowse() { Stop(); }
    PrinterBrowse(const PrinterBrowse&) = delete;
    PrinterBrowse& operator=(const PrinterBrowse&) = delete;

    // Browses for at most `time`; `found` runs once on the loop's thread with
    // what was found. False, and nothing started, while a browse runs.
    bool Start(Browse browse, std::chrono::milliseconds time, Found found);
    // From Start until `found` has run or Stop.
    bool Running() const { return run_ != nullptr; }
    // Asks the browse to end (it stops within the browser's 100 ms) and waits
    // for its thread; `found` is not run for it.
    void Stop();

private:
    // One browse's flag and hand-over, shared with its thread and with the
    // work it posts, which outlive neither the loop nor this object's use.
    struct Run {
        std::atomic<bool> stopped{false};
        Found found;
    };
    void Finished(const std::shared_ptr<Run>& run, const BrowseResult& result);

    EventLoop& events_;
    std::shared_ptr<Run> run_;
    std::thread thread_;
};

}  // namespace quav::window
