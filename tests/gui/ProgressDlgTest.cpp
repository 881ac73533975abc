// The progress window: a fresh window per use, topmost without a close box,
// one window per owner, a bar pinned to 0..100.
#include "GuiTestSupport.h"
#include "params/ProgressDlg.h"
#include "params/ProgressDlgIds.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// Takes one CProgressDlg through opening, filling in and destroying, and checks what its widgets
// show at each stage. The fixture gives each test its own m_dlg, while the Qt application is set
// up once for the suite. State is read both through the dialog's members and through child widgets
// looked up by control id, so the two must agree. Within a test the same object is opened again
// after DestroyWindow(), which is how leftovers of an earlier use would show.
class ProgressDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    QString CaptionLine() const { return m_dlg.GetDlgItemText(ProgressIds::kCaptionLine); }
    // Null when the control is missing and also when it is not a QProgressBar, so one null check
    // covers both.
    QProgressBar* Bar() const { return qobject_cast<QProgressBar*>(m_dlg.GetDlgItem(ProgressIds::kProgressBar)); }

    CProgressDlg m_dlg;
};

TEST_F(ProgressDlgTest, EveryOpeningShowsAFreshTopmostWindowWithoutCloseBox)
{
    // Looked up before the first Open(): the controls must exist without a window having been
    // created.
    ASSERT_NE(Bar(), nullptr);
    ASSERT_NE(m_dlg.GetDlgItem(ProgressIds::kStatusLine), nullptr);
    // One pass could succeed on constructor defaults alone; the second starts from an object that
    // has held 70 and "12/20".
    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE(use);
        ASSERT_TRUE(m_dlg.Open());
        EXPECT_TRUE(m_dlg.IsWindowCreated());
        EXPECT_TRUE(m_dlg.isVisible());
        EXPECT_EQ(Bar()->minimum(), 0);
        EXPECT_EQ(Bar()->maximum(), 100);
        EXPECT_EQ(m_dlg.m_progress.GetPos(), 0);
        EXPECT_EQ(m_dlg.m_stStatus.GetWindowText(), QString());
        EXPECT_EQ(CaptionLine(), QStringLiteral("Being processed, please wait..."));
        EXPECT_EQ(m_dlg.windowTitle(), QString());
        const Qt::WindowFlags flags = m_dlg.windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        // This flag turns off Qt's default title bar hints, so that only the ones named are asked
        // for.
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));

        // What the owner fills in must not leak into the next opening.
        m_dlg.SetCaptionLine(QStringLiteral("Now upload, please wait..."));
        m_dlg.m_stStatus.SetWindowText(QStringLiteral("12/20"));
        m_dlg.m_progress.SetPos(70);
        m_dlg.DestroyWindow();
        EXPECT_FALSE(m_dlg.IsWindowCreated());
        EXPECT_FALSE(m_dlg.isVisible());
    }
}

TEST_F(ProgressDlgTest, SecondOpenKeepsTheExistingWindowUntouched)
{
    ASSERT_TRUE(m_dlg.Open());
    const WindowHandle first = m_dlg.GetSafeHwnd();
    m_dlg.SetCaptionLine(QStringLiteral("Is being connected, please wait..."));
    m_dlg.m_progress.SetPos(40);

    // False means that no new window was made, not that none is there: the first one stays up with
    // its caption and 40.
    EXPECT_FALSE(m_dlg.Open());
    EXPECT_EQ(m_dlg.GetSafeHwnd(), first);
    EXPECT_EQ(CaptionLine(), QStringLiteral("Is being connected, please wait..."));
    EXPECT_EQ(m_dlg.m_progress.GetPos(), 40);
    EXPECT_TRUE(m_dlg.isVisible());
    m_dlg.DestroyWindow();
}

TEST_F(ProgressDlgTest, PositionIsPinnedToTheBarsRange)
{
    struct Case {
        int set;
        int shown;
    };
    // QProgressBar::setValue ignores a value outside its range, so 150 handed straight to it would
    // leave the old 37 standing instead of giving 100. Both ends are in the list because they must
    // pass unchanged.
    const Case cases[] = {{150, 100}, {100, 100}, {55, 55}, {0, 0}, {-20, 0}, {1000, 100}};
    ASSERT_TRUE(m_dlg.Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        m_dlg.m_progress.SetPos(37);  // a value out of range must not leave the old one
        m_dlg.m_progress.SetPos(c.set);
        EXPECT_EQ(m_dlg.m_progress.GetPos(), c.shown);
        EXPECT_EQ(Bar()->value(), c.shown);
    }
    m_dlg.DestroyWindow();
}

TEST_F(ProgressDlgTest, DestroyingWithoutAWindowChangesNothing)
{
    // Twice here and twice after an opening: both a window never made and one already destroyed
    // must be harmless to destroy.
    m_dlg.DestroyWindow();
    m_dlg.DestroyWindow();
    EXPECT_FALSE(m_dlg.IsWindowCreated());
    EXPECT_FALSE(m_dlg.isVisible());
    ASSERT_TRUE(m_dlg.Open());
    m_dlg.DestroyWindow();
    m_dlg.DestroyWindow();
    EXPECT_FALSE(m_dlg.IsWindowCreated());
    EXPECT_TRUE(m_dlg.Open());  // and it opens again afterwards
    m_dlg.DestroyWindow();
}

}  // namespace

namespace {

// Only a run its owner can stop has a Cancel: the button and Escape do what
// the owner gave; the next opening starts without one again.
TEST_F(ProgressDlgTest, CancelAndEscapeOnlyForARunItsOwnerCanStop)
{
    // The button exists even for a run without Cancel; only its visibility differs.
    ASSERT_NE(m_dlg.CancelButton(), nullptr);
    ASSERT_TRUE(m_dlg.Open());
    EXPECT_FALSE(m_dlg.CancelButton()->isVisible());
    QTest::keyClick(&m_dlg, Qt::Key_Escape);
    EXPECT_TRUE(m_dlg.IsWindowCreated()) << "Escape does not close it";
    EXPECT_EQ(m_dlg.size(), QSize(280, 95)) << "the template's size";
    m_dlg.DestroyWindow();

    int cancels = 0;
    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE(use);
        // Set anew in each pass, before Open(), because the action is dropped with the window. It
        // destroys the window while the click or key press is still being handled, so the dialog
        // has to cope with that.
        m_dlg.SetCancelAction([&] {
            ++cancels;
            m_dlg.DestroyWindow();
        });
        ASSERT_TRUE(m_dlg.Open());
        QPushButton* cancel = m_dlg.CancelButton();
        EXPECT_TRUE(cancel->isVisible());
        EXPECT_EQ(cancel->text(), "Cancel");
        EXPECT_TRUE(m_dlg.rect().contains(cancel->geometry())) << "the button lies whole in the window";
        EXPECT_GE(cancel->width(), cancel->sizeHint().width()) << "its text is not cut";
        if (use == 0)
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            QTest::keyClick(&m_dlg, Qt::Key_Escape);
        // The click makes it 1 and Escape makes it 2, so each fires the action exactly once.
        EXPECT_EQ(cancels, use + 1);
        EXPECT_FALSE(m_dlg.IsWindowCreated());
    }
    // No action is set for this opening, so Escape must leave the count at 2 and the window up.
    ASSERT_TRUE(m_dlg.Open());
    EXPECT_FALSE(m_dlg.CancelButton()->isVisible()) << "the action went with the window";
    QTest::keyClick(&m_dlg, Qt::Key_Escape);
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(m_dlg.IsWindowCreated());
    m_dlg.DestroyWindow();
}

}  // namespace
