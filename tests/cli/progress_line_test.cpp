#include <gtest/gtest.h>

#include "cli/progress_line.h"

namespace quav::cli {
namespace {

// An empty queued means the amount still held is unknown, which is not the same as 0: with all
// bytes sent, the first expects "waiting for the printer" and the second can add the seconds
// waited.
BytesSent Sent(std::uint64_t bytes, std::uint64_t total, std::optional<std::uint64_t> queued = std::nullopt,
               bool waiting = false, bool complete = false)
{
    BytesSent sent;
    sent.fileBytes = bytes;
    sent.fileTotal = total;
    sent.wireBytes = bytes;
    sent.queued = queued;
    sent.waitingForDevice = waiting;
    sent.complete = complete;
    return sent;
}

BytesSent Silent(BytesSent sent)
{
    sent.printerSilent = true;
    return sent;
}

// The lines as the progress rule has a send's figures.
std::string LineOf(const BytesSent& sent, double elapsed, double stalled)
{
    return ProgressLineText(FiguresOf(sent, elapsed, stalled), sent.fileTotal);
}

std::string JobLineOf(const BytesSent& sent, double elapsed, double stalled)
{
    return JobProgressText(FiguresOf(sent, elapsed, stalled));
}

TEST(ProgressLine, RateAndTimeLeftAtEveryStageOfASend)
{
    const struct {
        BytesSent sent;
        double elapsed;
        double stalled;
        const char* numbers;
    } cases[] = {
        {Sent(0, 70000), 0.0, 0, "  0%  0/70000 bytes  0 B/s  --:-- left"},
        // The first moments give no rate: it would be wild.
        {Sent(7000, 70000), 0.01, 0, " 10%  7000/70000 bytes  0 B/s  --:-- left"},
        {Sent(35000, 70000), 1.0, 0, " 50%  35000/70000 bytes  34.2 KiB/s  0:01 left"},
        {Sent(1024 * 1024, 3 * 1024 * 1024), 0.5, 0, " 33%  1048576/3145728 bytes  2.0 MiB/s  0:01 left"},
        {Sent(100, 1000000), 10.0, 0, "  0%  100/1000000 bytes  10 B/s  27:46:30 left"},
        // What the system still holds is not the printer's yet.
        {Sent(35000, 70000, 28000), 1.0, 0, " 10%  7000/70000 bytes  6.8 KiB/s  0:09 left"},
        // Bytes left never read 0:00 left.
        {Sent(69000, 70000), 1.0, 0, " 98%  69000/70000 bytes  67.4 KiB/s  0:01 left"},
        // Everything handed over, not all taken: no 100%, no time left.
        {Sent(70000, 70000), 0.5, 0, " 99%  waiting for the printer"},
        {Sent(70000, 70000, 7000, true), 3.0, 1.5, " 90%  printer yet to take 7000 bytes"},
        {Sent(70000, 70000, 7000, true), 9.0, 7.4, " 90%  printer yet to take 7000 bytes, stalled 7 s"},
        {Sent(70000, 70000, 0, true), 9.0, 4.0, " 99%  waiting 4 s for the printer"},
        {Sent(70000, 70000, 70000, true), 9.0, 0, "  0%  printer yet to take 70000 bytes"},
        // A printer that answers nothing is said to be gone, mid-send or at the end.
        {Silent(Sent(35000, 70000, 28000)), 5.0, 3.2,
         " 10%  printer yet to take 28000 bytes; the printer stopped answering: it may be off or unplugged, 3 s"},
        {Silent(Sent(70000, 70000, std::nullopt, true)), 9.0, 1.0,
         " 99%  the printer stopped answering: it may be off or unplugged"},
        // A send that got through ends with its rate over the whole send, however short.
        {Sent(70000, 70000, std::nullopt, false, true), 0.002, 0, "100%  70000/70000 bytes  33.4 MiB/s  0:00 left"},
        {Sent(70000, 70000, std::nullopt, false, true), 7.0, 0, "100%  70000/70000 bytes  9.8 KiB/s  0:00 left"},
        {Sent(0, 0), 0.5, 0, "  0%  0/0 bytes  0 B/s  --:-- left"},
    };
    for (const auto& c : cases) {
        const std::string line = LineOf(c.sent, c.elapsed, c.stalled);
        EXPECT_EQ(line.substr(line.find("] ") + 2), c.numbers) << line;
    }
    EXPECT_EQ(LineOf(Sent(35000, 70000), 1.0, 0).substr(0, 23), "[##########          ] ");
    EXPECT_EQ(LineOf(Sent(80000, 70000, std::nullopt, false, true), 1.0, 0).substr(0, 23),
              "[####################] ");
    EXPECT_LE(LineOf(Sent(99999999, 99999999), 1.0, 0).size(), 79u);
    EXPECT_LE(LineOf(Sent(99999999, 99999999, 12345678, true), 99.0, 9999).size(), 79u);
}

// A job's live line follows the same rule.
TEST(ProgressLine, JobLineNeverClaimsWhatThePrinterHasNotTaken)
{
    EXPECT_EQ(JobLineOf(Sent(35000, 70000), 1.0, 0), " 50%  34.2 KiB/s  0:01 left");
    EXPECT_EQ(JobLineOf(Sent(70000, 70000, 7000, true), 9.0, 5.0),
              " 90%  printer yet to take 7000 bytes, stalled 5 s");
    EXPECT_EQ(JobLineOf(Sent(70000, 70000, std::nullopt, false, true), 7.0, 0), "100%  9.8 KiB/s  0:00 left");
}

TEST(ProgressLine, StallClockCountsFromTheLastMove)
{
    using Clock = StallClock::Clock;
    // The clock is handed its times, so any fixed start will do.
    const Clock::time_point start{};
    StallClock clock;
    clock.Restart(start);
    clock.Update(Sent(70000, 70000, 7000, true), start + std::chrono::seconds(1));
    clock.Update(Sent(70000, 70000, 7000, true), start + std::chrono::seconds(3));
    // The update at 3 s repeats the one at 1 s and is no move, so the stall runs from 1 s to 4 s.
    EXPECT_DOUBLE_EQ(clock.Seconds(start + std::chrono::seconds(4)), 3.0);
    // The file bytes stand still, but the queue fell from 7000 to 6000, which counts as a move and
    // restarts the stall at 5 s.
    clock.Update(Sent(70000, 70000, 6000, true), start + std::chrono::seconds(5));
    EXPECT_DOUBLE_EQ(clock.Seconds(start + std::chrono::seconds(6)), 1.0);
}

}  // namespace
}  // namespace quav::cli
