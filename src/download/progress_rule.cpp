#include "download/progress_rule.h"

#include <algorithm>

namespace quav {
namespace {

// Too soon for a rate that means anything, while the send runs.
constexpr double kFirstRateAfter = 0.05;
// Shorter pauses are the printer's rhythm, not a stall worth telling.
constexpr double kStallShownAfter = 2.0;

std::string WaitingText(const BytesSent& sent, double stalledSeconds)
{
    const std::string seconds = std::to_string(static_cast<long long>(stalledSeconds)) + " s";
    const bool stalled = stalledSeconds >= kStallShownAfter;
    if (sent.printerSilent)
        return (sent.queued && *sent.queued > 0 ? "printer yet to take " + std::to_string(*sent.queued) + " bytes; " : "") +
               kPrinterStoppedAnswering + (stalled ? ", " + seconds : "");
    // Bytes the system holds and the printer does not take: a stall for sure.
    if (sent.queued && *sent.queued > 0)
        return "printer yet to take " + std::to_string(*sent.queued) + " bytes" + (stalled ? ", stalled " + seconds : "");
    // Where the system holds nothing or cannot tell, the printer may still be
    // reading what it took: only the wait is told.
    return stalled ? "waiting " + seconds + " for the printer" : "waiting for the printer";
}

}  // namespace

ProgressFigures FiguresOf(const BytesSent& sent, double elapsedSeconds, double stalledSeconds)
{
    ProgressFigures figures;
    if (sent.complete) {
        figures.percent = 100;
        figures.taken = sent.fileBytes;
        figures.rate = elapsedSeconds > 0 ? static_cast<double>(sent.fileBytes) / elapsedSeconds : 0;
        figures.secondsLeft = 0;
        return figures;
    }
    // Of the file, what the system still holds is not yet the printer's.
    const std::uint64_t taken =
        std::min(sent.fileBytes - std::min(sent.queued.value_or(0), sent.fileBytes), sent.fileTotal);
    figures.taken = taken;
    const int percent = sent.fileTotal == 0 ? 0 : static_cast<int>(taken * 100 / sent.fileTotal);
    // A printer that went away is told of at once, whether or not every
    // byte was handed over.
    if (sent.printerSilent || sent.waitingForDevice || (sent.fileTotal > 0 && sent.fileBytes >= sent.fileTotal)) {
        figures.percent = std::min(percent, 99);
        figures.waitingForPrinter = true;
        figures.waiting = WaitingText(sent, stalledSeconds);
        return figures;
    }
    figures.percent = percent;
    figures.rate = elapsedSeconds > kFirstRateAfter ? static_cast<double>(taken) / elapsedSeconds : 0;
    // Under a second still reads 0:01: 0:00 belongs to a send that got through.
    if (figures.rate > 0)
        figures.secondsLeft = std::max(static_cast<double>(sent.fileTotal - taken) / figures.rate, 1.0);
    return figures;
}

void StallClock::Restart(Clock::time_point now)
{
    lastMove_ = now;
    known_ = false;
}

void StallClock::Update(const BytesSent& sent, Clock::time_point now)
{
    const std::uint64_t queued = sent.queued.value_or(0);
    if (!known_ || sent.wireBytes != wire_ || queued != queued_)
        lastMove_ = now;
    known_ = true;
    wire_ = sent.wireBytes;
    queued_ = queued;
}

double StallClock::Seconds(Clock::time_point now) const
{
    return std::chrono::duration<double>(now - lastMove_).count();
}

}  // namespace quav
