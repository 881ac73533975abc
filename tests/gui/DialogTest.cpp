// The window layer's control lookup and the up-down control.
#include "platform/qt/Dialog.h"
#include "platform/qt/SpinButtonCtrl.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The id goes into the dynamic property "controlId", the one GetDlgItem is expected to match on.
// The parent owns the label and deletes it, so the returned pointer must not outlive the parent.
QLabel* AddLabel(QWidget* parent, int id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("controlId", id);
    return label;
}

class DialogLookupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
};

TEST_F(DialogLookupTest, FindsItsOwnControlsNotThoseOfWindowsItOwns)
{
    CDialog outer;
    QLabel* mine = AddLabel(&outer, 1037, "outer");
    // Declared after `outer`, so it is destroyed first and takes itself out of the parent's child
    // list. In the opposite order `outer` would try to delete an object that lives on the stack.
    CDialog owned(&outer);  // a window of its own, parented for stacking
    QLabel* theirs = AddLabel(&owned, 1037, "owned");
    AddLabel(&owned, 1046, "only owned");

    EXPECT_EQ(outer.GetDlgItem(1037), mine);
    EXPECT_EQ(owned.GetDlgItem(1037), theirs);
    // `owned` is a QObject child of `outer`, so a plain search through all descendants would find
    // 1046. Null shows that the lookup stops at a nested window.
    EXPECT_EQ(outer.GetDlgItem(1046), nullptr);
    outer.SetDlgItemText(1037, "changed");
    EXPECT_EQ(theirs->text(), "owned");
    EXPECT_EQ(mine->text(), "changed");
}

TEST_F(DialogLookupTest, PagesEmbeddedAsChildWidgetsFindTheirControls)
{
    CDialog outer;
    auto* page = new CDialog(&outer);
    // A CDialog with a parent is still a window of its own. Dropping the window type turns it into
    // an ordinary child widget, and from then on the lookup of `outer` descends into it.
    page->setWindowFlags(Qt::Widget);  // a tab page inside the outer window
    QLabel* onPage = AddLabel(page, 1050, "page");
    EXPECT_EQ(page->GetDlgItem(1050), onPage);
    EXPECT_EQ(outer.GetDlgItem(1050), onPage);
}

class SpinButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
};

TEST_F(SpinButtonTest, StepsWithinTheRangeAndShowsThePositionInItsBuddy)
{
    QWidget host;
    auto* buddy = new QLineEdit(&host);
    auto* spin = new CSpinButtonCtrl(&host);
    spin->SetBuddy(buddy);
    spin->SetRange(1, 5);
    spin->SetPos(1);
    EXPECT_EQ(buddy->text(), "1");
    // Attached after SetPos(1), so the count starts at zero for the steps below.
    QSignalSpy changes(spin, &CSpinButtonCtrl::posChanged);

    spin->Step(-1);
    EXPECT_EQ(spin->GetPos(), 1);
    EXPECT_EQ(changes.count(), 0) << "no change at the bottom";
    // Six steps from 1 with an upper bound of 5: four of them move to 2, 3, 4 and 5 and emit the
    // signal, the last two stay at 5 and emit nothing.
    const int steps[] = {+1, +1, +1, +1, +1, +1};
    for (int s : steps)
        spin->Step(s);
    EXPECT_EQ(spin->GetPos(), 5);
    EXPECT_EQ(buddy->text(), "5");
    EXPECT_EQ(changes.count(), 4);

    spin->SetPos(9);
    EXPECT_EQ(spin->GetPos(), 5);
    spin->SetRange(5, 2);  // reversed bounds are taken in order
    EXPECT_EQ(spin->GetRangeLower(), 2);
    EXPECT_EQ(spin->GetRangeUpper(), 5);

    // At 5 in a range of 2 to 5 a step down has room, so only the disabled state can hold the
    // position.
    spin->setEnabled(false);
    spin->Step(-1);
    EXPECT_EQ(spin->GetPos(), 5) << "a disabled control does not step";
}

TEST_F(SpinButtonTest, UpAndDownKeysStepInTheBuddyAndOnTheArrows)
{
    QWidget host;
    auto* buddy = new QLineEdit(&host);
    // A read-only buddy takes no typed text, so what it shows must come from the control.
    buddy->setReadOnly(true);
    auto* spin = new CSpinButtonCtrl(&host);
    spin->SetBuddy(buddy);
    spin->SetRange(1, 5);
    spin->SetPos(1);
    new QVBoxLayout(&host);
    host.layout()->addWidget(buddy);
    host.layout()->addWidget(spin);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    struct Press {
        QWidget* to;
        Qt::Key key;
        int pos;  // after the key
    };
    // The presses run in sequence, each starting from the position before it. Up at 5 and Down at
    // 1 change nothing, and Left at 3 shows that other keys are not taken as steps.
    const Press presses[] = {
        {buddy, Qt::Key_Up, 2},   {buddy, Qt::Key_Up, 3},   {spin, Qt::Key_Up, 4},    {buddy, Qt::Key_Up, 5},
        {buddy, Qt::Key_Up, 5},   {spin, Qt::Key_Up, 5},    {buddy, Qt::Key_Down, 4}, {spin, Qt::Key_Down, 3},
        {buddy, Qt::Key_Left, 3}, {buddy, Qt::Key_Down, 2}, {buddy, Qt::Key_Down, 1}, {spin, Qt::Key_Down, 1},
    };
    for (const Press& p : presses) {
        QTest::keyClick(p.to, p.key);
        EXPECT_EQ(spin->GetPos(), p.pos) << (p.to == buddy ? "buddy" : "arrows") << " key " << p.key;
        EXPECT_EQ(buddy->text(), QString::number(p.pos));
    }

    // A click on an arrow leaves the focus where the keys reach the control.
    buddy->clearFocus();
    // The arrow is found by its object name "up". The last press left the position at 1, so the
    // click gives 2 and the key after it 3.
    QTest::mouseClick(spin->findChild<QWidget*>("up"), Qt::LeftButton);
    EXPECT_EQ(spin->GetPos(), 2);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused == buddy || focused == spin);
    QTest::keyClick(focused, Qt::Key_Up);
    EXPECT_EQ(spin->GetPos(), 3);
}

}  // namespace
