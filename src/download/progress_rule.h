#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <optional>

namespace quav {

// How far a download got, in bytes the device has taken.
struct BytesSent {
    std::uint64_t fileBytes = 0;  // of the file or font
    std::uint64_t fileTotal = 0;
    std::uint64_t wireBytes = 0;  // everything, commands included
    // Of wireBytes, those the system still holds, not yet passed on to the
    // device; empty where it cannot tell.
    std::optional<std::uint64_t> queued;
    // Every byte has been handed over and the send waits for the device to
    // pass them on.
    bool waitingForDevice = false;
    // The device passed on every byte: the send got through.
    bool complete = false;
    // The printer answers nothing the system sends it (see
    // OsDevice::StoppedAnswering): the words say so while the send waits.
    bool printerSilent = false;
};

// What every progress line may say of a send. While bytes remain to be handed
// over: percent, rate and time left; the first moments show no rate rather
// than a wild one. Once every byte is handed over but the printer has not yet
// taken them all, the line says so (how many it has yet to take, where the
// system tells, and how long nothing moved) and never shows 100% or time
// left: those belong to a send that got through, whose rate is over the
// whole send however short it was.
struct ProgressFigures {
    int percent = 0;
    std::uint64_t taken = 0;  // of the file, the bytes the printer took as far as the system tells
    double rate = 0;          // bytes a second; 0 while not known
    double secondsLeft = -1;  // below 0: not known
    bool waitingForPrinter = false;
    std::string waiting;  // while waiting for the printer: what it has yet to take, and any stall
};

// What the waiting words say of a printer that went away.
inline constexpr const char* kPrinterStoppedAnswering = "the printer stopped answering: it may be off or unplugged";

ProgressFigures FiguresOf(const BytesSent& sent, double elapsedSeconds, double stalledSeconds);

// How long a send's counts have stood still: the bytes handed over and what
// the system still holds.
class StallClock {
public:
    using Clock = std::chrono::steady_clock;
    void Restart(Clock::time_point now);
    void Update(const BytesSent& sent, Clock::time_point now);
    // The printer took data or passed some on.
    void Moved(Clock::time_point now) { lastMove_ = now; }
    double Seconds(Clock::time_point now) const;

private:
    Clock::time_point lastMove_{};
    std::uint64_t wire_ = 0;
    std::uint64_t queued_ = 0;
    bool known_ = false;
};

}  // namespace quav
