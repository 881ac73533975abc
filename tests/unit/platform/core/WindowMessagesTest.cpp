/*
 * Checks that posted window messages are queued and taken in order, and that message boxes can be
 * routed to a handler. A RecordingSink drops posts to window 0, and Take removes the oldest
 * message or gives up after its timeout. The message box test installs a handler, then takes it
 * out again to reach the default answer.
 */
#include "platform/core/MessageBox.h"
#include "platform/core/Thread.h"
#include "platform/core/WindowMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RecordingSink, TakesInPostingOrderAndTimesOut)
{
    RecordingSink sink;
    PostedMessage m{};
    EXPECT_FALSE(sink.Take(m, 10));
    EXPECT_FALSE(sink.Post(0, WM_REG_VALUE, 1, 2));  // no window: dropped
    EXPECT_TRUE(sink.Post(3, WM_REG_VALUE, 64, -1));
    EXPECT_TRUE(sink.Post(3, WM_RX_DATA, 0, 0));
    EXPECT_EQ(sink.Count(), 2u);
    ASSERT_TRUE(sink.Take(m, 0));
    EXPECT_EQ(m, (PostedMessage{3, WM_REG_VALUE, 64, -1}));
    ASSERT_TRUE(sink.Take(m, 0));
    EXPECT_EQ(m.message, WM_RX_DATA);
    EXPECT_EQ(sink.Count(), 0u);
}

TEST(RecordingSink, TakeWaitsForAPostFromAnotherThread)
{
    RecordingSink sink;
    Thread poster;
    poster.Start([&] {
        for (int i = 0; i < 100; ++i)
            sink.Post(1, WM_REG_VALUE, static_cast<WPARAM>(i), 0);
    });
    for (int i = 0; i < 100; ++i) {
        PostedMessage m{};
        ASSERT_TRUE(sink.Take(m, 10000));
        // The loop index travels in wParam, so a lost, doubled or reordered message fails here.
        EXPECT_EQ(m.wParam, static_cast<WPARAM>(i));
    }
    poster.Join();
}

TEST(MessageBox, TheHandlerSeesTheTextAndCanBeRestored)
{
    std::vector<std::string> shown;
    MessageBoxHandler previous =
        SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned flags) {
            shown.push_back(caption + "|" + text);
            return 7;
        });
    EXPECT_EQ(ShowMessageBox("Data validation errors"), 7);
    EXPECT_EQ(ShowMessageBox("x", "cap", MB_ICONINFORMATION), 7);
    EXPECT_EQ(shown, (std::vector<std::string>{"|Data validation errors", "cap|x"}));
    // The handler refers to the local vector, so it must not stay installed after this test.
    SetMessageBoxHandler(previous);
    SetMessageBoxHandler({});
    EXPECT_EQ(ShowMessageBox("to standard error"), IDOK);
    EXPECT_EQ(shown.size(), 2u);
}
