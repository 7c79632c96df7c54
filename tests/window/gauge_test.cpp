/*
 * Pins down the arithmetic of a progress gauge with no window on screen: default bounds, clamping
 * of position and maximum, and how often it asks to be redrawn. The tests act through the setters
 * and read back the getters, or count calls of the repaint handler.
 */
#include <gtest/gtest.h>

#include "window/gauge.h"

namespace quav {
namespace {

TEST(Gauge, StartsAtZeroOfHundredBlueWhenBuiltWithZeros)
{
    const Gauge gauge(0, 0, 0);
    EXPECT_EQ(gauge.MinValue(), 0);
    EXPECT_EQ(gauge.MaxValue(), 100);
    EXPECT_EQ(gauge.Progress(), 0);
    EXPECT_EQ(gauge.ForeColor(), GaugeColor::Blue);
}

TEST(Gauge, BoundsAreHeld)
{
    struct Case {
        int max, progress, newMax;
        int expectedMax, expectedProgress;
    };
    const Case cases[] = {
        {100, 150, 100, 100, 100},   // above the maximum stores the maximum
        {100, 50, 0, 100, 50},       // a maximum of 0 is ignored
        {1000, 900, 128, 128, 128},  // lowering the maximum lowers the position
        {5, 5, 2500, 2500, 5},       // raising it keeps the position
        {100, -3, 100, 100, 0},
    };
    for (const auto& c : cases) {
        Gauge gauge;
        // The order matters, as the position is clamped to the maximum in force: with 1000 set
        // first, 900 is stored whole, and the later maximum of 128 pulls it down to 128.
        gauge.SetMaxValue(c.max);
        gauge.SetProgress(c.progress);
        gauge.SetMaxValue(c.newMax);
        EXPECT_EQ(gauge.MaxValue(), c.expectedMax);
        EXPECT_EQ(gauge.Progress(), c.expectedProgress);
    }
}

TEST(Gauge, RepaintsOnlyWhenThePercentageChanges)
{
    Gauge gauge;
    int repaints = 0;
    gauge.SetRepaintHandler([&] { ++repaints; });
    gauge.SetMaxValue(100000);
    EXPECT_EQ(repaints, 1);
    for (int p = 1; p <= 100000; ++p)
        gauge.SetProgress(p);
    // 100000 positions make 1000 per percent, so the percentage changes 100 times on its way from
    // 0 to 100; the first repaint came from the new maximum.
    EXPECT_EQ(repaints, 1 + 100);
    EXPECT_EQ(gauge.Percent(), 100);
    gauge.SetForeColor(GaugeColor::Red);
    // A new colour repaints although the percentage stays at 100.
    EXPECT_EQ(repaints, 102);
}

}  // namespace
}  // namespace quav
