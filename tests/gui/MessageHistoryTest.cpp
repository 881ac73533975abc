// The Msg Log's history: a message replaced by a later one stays readable in
// the line's tooltip and in "Message history...".
#include "app/MessageHistory.h"
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "link/DriveLink.h"
#include "platform/qt/QtMessageSink.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRegularExpression>

namespace {

// Checks that each non-empty text put in a line edit is kept as a timed entry, first on a bare
// QLineEdit and then through the main window's own log line. The history is fed only by setting
// the line's text; the tests never add an entry directly. Entries() runs oldest first, while the
// tooltip and Text() run newest first.
class MessageHistoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
};

TEST_F(MessageHistoryTest, EveryMessageIsKeptWithItsTimeTheLatestInTheTooltip)
{
    QLineEdit log;
    // Set before the history is attached, because the checks below expect this text to stay as the
    // tooltip's heading, with a blank line after it.
    log.setToolTip(QStringLiteral("Msg Log: link events."));
    CMessageHistory history(log);
    log.setText(QStringLiteral("The port went away (adapter unplugged?)"));
    log.setText(QStringLiteral("Recorded 76 rows to run.csv"));
    log.clear();  // an empty line is no message
    ASSERT_EQ(history.Entries().size(), 2);
    const QRegularExpression timed(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  The port went away \\(adapter unplugged\\?\\)$"));
    EXPECT_TRUE(timed.match(history.Entries()[0]).hasMatch()) << history.Entries()[0].toStdString();
    EXPECT_TRUE(log.toolTip().startsWith(QStringLiteral("Msg Log: link events.\n\n"))) << log.toolTip().toStdString();
    EXPECT_TRUE(log.toolTip().contains(QStringLiteral("The port went away"))) << log.toolTip().toStdString();
    EXPECT_LT(log.toolTip().indexOf(QStringLiteral("Recorded 76 rows")),
              log.toolTip().indexOf(QStringLiteral("port went")))
        << "newest first";
    // Index 1 is the later of the two entries, so Text() has to begin with the newest.
    EXPECT_TRUE(history.Text().startsWith(history.Entries()[1]));

    // With the two above, 252 messages are set, so the oldest must drop out for the size to equal
    // kKept.
    for (int i = 0; i < 250; ++i)
        log.setText(QStringLiteral("message %1").arg(i));
    EXPECT_EQ(history.Entries().size(), CMessageHistory::kKept);
    EXPECT_TRUE(history.Entries().back().endsWith(QStringLiteral("message 249")));
    // Neither the heading nor the two earlier texts contain "message " with its space, so the
    // count is the number of entries shown.
    EXPECT_EQ(log.toolTip().count(QStringLiteral("message ")), CMessageHistory::kInTooltip);
}

TEST_F(MessageHistoryTest, TheMainWindowsMsgLogKeepsItsHistory)
{
    CDriveLink link(QtMessageSink::Instance());
    CServoMainDlg dlg(link);
    ASSERT_NE(dlg.MessageHistory(), nullptr);
    dlg.SetDlgItemText(MainIds::kMsgLog, QStringLiteral("first"));
    dlg.SetDlgItemText(MainIds::kMsgLog, QStringLiteral("second"));
    // Exactly two also means that building the dialog left no entry of its own.
    ASSERT_EQ(dlg.MessageHistory()->Entries().size(), 2);
    EXPECT_TRUE(dlg.MessageHistory()->Entries()[0].endsWith(QStringLiteral("first")));
}

}  // namespace
