/*
 * Exercises events alone, across threads and inside a wait set. A wait takes the signal of an
 * auto-reset event, while a manual-reset event stays set until it is reset. The wait set reports
 * the index of the first ready entry in the order of adding, so earlier entries win over later
 * ones.
 */
#include "platform/core/Event.h"
#include "platform/core/Thread.h"
#include "platform/core/WaitSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <unistd.h>

TEST(Event, AutoResetIsClearedByTheWaitThatTakesIt)
{
    Event ev(Event::Reset::Auto);
    EXPECT_FALSE(ev.Wait(0));
    ev.Set();
    ev.Set();  // two sets before a wait are one signal
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_FALSE(ev.Wait(0));
}

TEST(Event, ManualResetStaysSetUntilReset)
{
    Event ev(Event::Reset::Manual);
    ev.Set();
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_TRUE(ev.Wait(0));
    ev.ResetEvent();
    EXPECT_FALSE(ev.Wait(0));
}

TEST(Event, WakesAWaiterOnAnotherThread)
{
    Event ev;
    std::atomic<bool> woke{false};
    Thread t;
    t.Start([&] { woke = ev.Wait(10000); });
    // Set may run before the other thread waits; the signal is kept, so the wait still returns
    // true.
    ev.Set();
    t.Join();
    EXPECT_TRUE(woke.load());
}

TEST(WaitSet, ReturnsTheFirstReadyEntryInListOrder)
{
    Event stop(Event::Reset::Manual), send;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    WaitSet set;
    EXPECT_EQ(set.Add(stop), 0);
    EXPECT_EQ(set.AddFd(fds[0], POLLIN), 1);
    EXPECT_EQ(set.Add(send), 2);

    EXPECT_EQ(set.WaitAny(10), WaitSet::kTimeout);

    send.Set();
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    EXPECT_EQ(set.WaitAny(0), 1);  // the descriptor comes before the later event
    EXPECT_TRUE(set.Revents(1) & POLLIN);
    // The byte is not read, so the pipe stays readable and would hide entry 2 from the next wait.
    set.Disable(1);
    EXPECT_EQ(set.WaitAny(0), 2);
    EXPECT_EQ(set.WaitAny(0), WaitSet::kTimeout);  // the auto-reset event was consumed

    stop.Set();
    send.Set();
    EXPECT_EQ(set.WaitAny(0), 0);
    EXPECT_EQ(set.WaitAny(0), 0);  // manual reset: still set
    ::close(fds[0]);
    ::close(fds[1]);
}
