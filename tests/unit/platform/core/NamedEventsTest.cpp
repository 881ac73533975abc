/*
 * Checks that callers giving the same name share one event, and that the name is free again once
 * the last holder lets go. Open gives null for an unknown name, while Create makes the event and
 * reports whether it was there.
 */
#include "platform/core/NamedEvents.h"

#include <gtest/gtest.h>

TEST(NamedEvents, TellsWhetherTheNameExistedAndFreesItWithTheLastHolder)
{
    bool existed = true;
    auto first = NamedEvents::Create("/dev/ttyTEST0EV_RXCHAR", Event::Reset::Auto, existed);
    EXPECT_FALSE(existed);
    auto second = NamedEvents::Create("/dev/ttyTEST0EV_RXCHAR", Event::Reset::Auto, existed);
    EXPECT_TRUE(existed);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(NamedEvents::Open("/dev/ttyTEST0EV_RXCHAR").get(), first.get());
    EXPECT_EQ(NamedEvents::Open("/dev/ttyTEST1EV_RXCHAR"), nullptr);

    first->Set();
    EXPECT_TRUE(second->Wait(0));  // one event under one name

    first.reset();
    EXPECT_NE(NamedEvents::Open("/dev/ttyTEST0EV_RXCHAR"), nullptr);  // still held
    second.reset();
    EXPECT_EQ(NamedEvents::Open("/dev/ttyTEST0EV_RXCHAR"), nullptr);
    // Asking for manual reset here shows that a new event is made: the first one was auto-reset.
    auto again = NamedEvents::Create("/dev/ttyTEST0EV_RXCHAR", Event::Reset::Manual, existed);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(again->IsManualReset());
}
