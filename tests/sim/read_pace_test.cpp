#include <gtest/gtest.h>

#include <chrono>

#include "read_pace.h"

namespace quav::sim {
namespace {

using std::chrono::milliseconds;
using Clock = ReadPace::Clock;

// A reader that takes all it may every `step`, on a clock of its own.
std::uint64_t GreedyReader(ReadPace& pace, Clock::time_point& now, milliseconds step, milliseconds span)
{
    std::uint64_t taken = 0;
    for (const Clock::time_point end = now + span; now < end; now += step) {
        const std::size_t n = pace.Allowed(1 << 20, now);
        pace.Took(n);
        taken += n;
    }
    return taken;
}

TEST(ReadPace, TakesNoFasterThanItsRateAtAnyReadingStep)
{
    for (const milliseconds step : {milliseconds(1), milliseconds(7), milliseconds(20)}) {
        Clock::time_point now{};
        ReadPace pace(11520, now);
        const std::uint64_t taken = GreedyReader(pace, now, step, std::chrono::seconds(30));
        // No more than the line carries in 30 s plus what the bucket holds
        // at the start, and hardly less: a greedy reader keeps the pace.
        EXPECT_LE(taken, 30u * 11520 + 576) << step.count();
        EXPECT_GE(taken, 30u * 11520 - 576 - 11520 * step.count() / 1000) << step.count();
    }
}

TEST(ReadPace, AnIdleLineSavesUpNoMoreThanItsBucket)
{
    Clock::time_point now{};
    ReadPace pace(1000000, now);
    pace.Took(pace.Allowed(1 << 20, now));
    now += std::chrono::hours(1);
    EXPECT_EQ(pace.Allowed(1 << 30, now), 50000u);
}

TEST(ReadPace, SaysHowLongToLeaveTheDataAlone)
{
    Clock::time_point now{};
    ReadPace pace(4000, now);
    EXPECT_EQ(pace.Wait(now), milliseconds(0));
    pace.Took(pace.Allowed(1000, now));  // the whole bucket: 200 bytes
    EXPECT_EQ(pace.Allowed(1000, now), 0u);
    // Worth reading again once half the bucket is back: 100 bytes, 25 ms.
    EXPECT_EQ(pace.Wait(now), milliseconds(25));
    EXPECT_EQ(pace.Wait(now + milliseconds(25)), milliseconds(0));
    EXPECT_EQ(pace.Allowed(1000, now + milliseconds(25)), 100u);
}

TEST(ReadPace, ASlowLineTakesAByteAtATime)
{
    Clock::time_point now{};
    ReadPace pace(2, now);
    EXPECT_EQ(pace.Allowed(10, now), 1u);
    pace.Took(1);
    EXPECT_EQ(pace.Wait(now), milliseconds(500));
    const std::uint64_t taken = GreedyReader(pace, now, milliseconds(10), std::chrono::seconds(10));
    EXPECT_GE(taken, 19u);
    EXPECT_LE(taken, 20u);
}

TEST(ReadPace, WithoutARateEverythingMayBeTakenAtOnce)
{
    ReadPace pace(0);
    EXPECT_FALSE(pace.Limited());
    EXPECT_EQ(pace.Allowed(1 << 30, Clock::now()), std::size_t{1} << 30);
    EXPECT_EQ(pace.Wait(Clock::now()), milliseconds(0));
}

}  // namespace
}  // namespace quav::sim
