/*
 * Checks elapsed times exactly on a hand-advanced clock, then only for sign on the real one.
 */
#include "link/Stopwatch.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

TEST(Stopwatch, MeasuresFromConstructionAndFromEachStart)
{
    FakeClock clock;
    // These 5 ms pass before construction; counting them too would give 17.5, not 12.5.
    clock.AdvanceMs(5);
    CStopwatch watch(clock);
    clock.AdvanceMs(12.5);
    EXPECT_DOUBLE_EQ(watch.ElapsedMs(), 12.5);
    watch.Start();
    EXPECT_DOUBLE_EQ(watch.ElapsedMs(), 0.0);
    clock.AdvanceMs(0.25);
    EXPECT_DOUBLE_EQ(watch.ElapsedMs(), 0.25);

    CStopwatch steady(SteadyClock::Instance());
    EXPECT_GE(steady.ElapsedMs(), 0.0);
}
