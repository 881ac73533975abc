/*
 * Checks that a thread object does not let go of a running body: Join, a second Start and the
 * destructor each wait for it to end. The bodies sleep 20 ms so that a missing wait would show up
 * in the counters.
 */
#include "platform/core/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

TEST(Thread, JoinWaitsForTheBodyAndTheDestructorJoins)
{
    std::atomic<int> done{0};
    {
        Thread t;
        EXPECT_FALSE(t.Joinable());
        t.Start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = 1;
        });
        EXPECT_TRUE(t.Joinable());
        t.Join();
        EXPECT_EQ(done.load(), 1);
        EXPECT_FALSE(t.Joinable());
        t.Join();  // nothing runs: no effect

        t.Start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = 2;
        });
    }
    EXPECT_EQ(done.load(), 2);
}

TEST(Thread, StartJoinsAPreviousBodyFirst)
{
    std::atomic<int> order{0};
    std::atomic<int> firstEnded{0};
    Thread t;
    t.Start([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        firstEnded = ++order;
    });
    // Without the join inside Start, this body would likely count first and firstEnded would
    // become 2.
    t.Start([&] { ++order; });
    t.Join();
    EXPECT_EQ(firstEnded.load(), 1);
    EXPECT_EQ(order.load(), 2);
}
