// The gain panel against a recording link: display and edited flags, the
// checked write on Enter with its progress window, the wait for the bus that
// wakes by itself and gives up, and a second run refused.
#include "GuiTestSupport.h"
#include "app/GainPanel.h"
#include "app/ServoMainDlgIds.h"
#include "link/DriveRegisters.h"
#include "params/ProgressDlg.h"
#include "support/FakeScreenLink.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

using namespace MainIds;

// Records, each time the panel looks at the bus, what the progress window shows.
class WatchingLink : public FakeScreenLink {
public:
    // The hook runs before busFree is read, so a hook may look at the window or change the bus
    // state and the change counts for this same look.
    bool BusFree() const override
    {
        if (onBusLook)
            onBusLook();
        return busFree;
    }
    // Empty unless a test sets it. A hook that captures a test's locals by reference must be
    // cleared before those locals go, because the link belongs to the fixture and outlives the
    // test body.
    std::function<void()> onBusLook;
};

// The main window's gain boxes and "Monitor" button, nothing else.
class GainHost : public CDialog {
public:
    // Boxes are built from the panel's own table, so a gain added there gets a box here as well.
    // The controlId property holds the id under which the tests ask for each widget.
    GainHost()
    {
        auto* layout = new QVBoxLayout(this);
        for (const CGainPanel::Gain& g : CGainPanel::kGains) {
            auto* box = new QLineEdit(this);
            box->setProperty("controlId", g.boxId);
            layout->addWidget(box);
        }
        auto* monitor = new QPushButton("Monitor", this);
        monitor->setProperty("controlId", kMonitor);
        layout->addWidget(monitor);
    }
};

class GainPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(m_host.Create());
        m_host.show();
        m_panel.ConnectBoxes();
    }
    void TearDown() override
    {
        m_progress.DestroyWindow();
        m_host.DestroyWindow();
    }
    // Selects the old content first so the keys replace it instead of adding to it. Empty text
    // sends no keys and leaves the box as it was. A failed ASSERT here leaves only this helper,
    // not the calling test.
    void Type(int id, const QString& text)
    {
        auto* box = qobject_cast<QLineEdit*>(m_host.GetDlgItem(id));
        ASSERT_NE(box, nullptr);
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    int FlagsSet() const
    {
        int n = 0;
        for (bool f : m_panel.EditedFlags())
            n += f ? 1 : 0;
        return n;
    }
    // Keeps queue order and duplicates, so comparing the result also checks the sequence and that
    // no register is written twice.
    std::vector<int> WrittenAddresses() const
    {
        std::vector<int> out;
        for (const QueuedOp& w : m_link.Writes())
            out.push_back(w.address);
        return out;
    }

    guitest::MessageBoxRecorder m_boxes;
    WatchingLink m_link;
    GainHost m_host;
    CProgressDlg m_progress;
    // Declared last because it is given the host, link and progress window: they are constructed
    // before it and destroyed after it.
    CGainPanel m_panel{m_host, m_link, m_progress};
};

TEST_F(GainPanelTest, DisplayShowsSignedValuesAndMarksTheBoxEdited)
{
    EXPECT_TRUE(m_panel.Display(kRegPp, -32768));
    EXPECT_EQ(m_host.GetDlgItemText(kPpEdit), "-32768");
    EXPECT_TRUE(m_panel.EditedFlags()[0]);
    EXPECT_TRUE(m_panel.Display(kRegCi, -1));
    EXPECT_EQ(m_host.GetDlgItemText(kCiEdit), "-1");
    EXPECT_TRUE(m_panel.EditedFlags()[8]);
    // A register that is not one of the gains is refused and marks nothing, so the count below
    // stays at the two boxes shown above.
    EXPECT_FALSE(m_panel.Display(kRegVelLimit, 5));
    EXPECT_EQ(FlagsSet(), 2);
    ASSERT_TRUE(m_panel.FollowWrite(kRegPp, -32768));  // the mark goes, the text stays
    ASSERT_FALSE(m_panel.EditedFlags()[0]);
    // QLineEdit emits textChanged only when the text differs, so the mark cannot rest on that
    // signal alone.
    m_panel.Display(kRegPp, -32768);  // the same text again still counts
    EXPECT_TRUE(m_panel.EditedFlags()[0]);
}

// A write confirmed from another screen: the box shows what the drive holds
// and is not written back (nor undone) by the next Enter.
TEST_F(GainPanelTest, ConfirmedWritesFromAnyScreenReplaceTheBoxAndItsEditedMark)
{
    for (const CGainPanel::Gain& g : CGainPanel::kGains)
        m_panel.Display(g.address, 500);  // an upload: all nine marked
    Type(kViEdit, "9");                   // typed, not yet written
    EXPECT_TRUE(m_panel.FollowWrite(kRegVp, 800));
    EXPECT_TRUE(m_panel.FollowWrite(kRegVi, -2));
    EXPECT_FALSE(m_panel.FollowWrite(kRegAcc, 5));
    EXPECT_EQ(m_host.GetDlgItemText(kVpEdit), "800");
    EXPECT_EQ(m_host.GetDlgItemText(kViEdit), "-2");
    // Flags follow the panel's write order Pp, Pd, Pf, Vf, Vp, Vi, Vd, Cd, Ci, so 4 is Vp and 5 is
    // Vi.
    EXPECT_FALSE(m_panel.EditedFlags()[4]);
    EXPECT_FALSE(m_panel.EditedFlags()[5]);
    m_panel.WriteEditedGains();
    // Taking out the two confirmed registers leaves the other seven in group order, which is the
    // order they must go out in.
    std::vector<int> expected(kGroupGainPanel.begin(), kGroupGainPanel.end());
    std::erase(expected, kRegVp);
    std::erase(expected, kRegVi);
    EXPECT_EQ(WrittenAddresses(), expected);
    for (const QueuedOp& w : m_link.Writes())
        EXPECT_EQ(w.value, 500) << w.address;
}

TEST_F(GainPanelTest, TypingPpAndEnterWritesRegister64Only)
{
    Type(kPpEdit, "450");
    EXPECT_EQ(FlagsSet(), 1);
    EXPECT_TRUE(m_panel.EditedFlags()[0]);
    m_panel.WriteEditedGains();
    EXPECT_EQ(m_link.Writes(), (std::vector<QueuedOp>{{QueuedOp::Write, kRegPp, 450}}));
    EXPECT_EQ(FlagsSet(), 0);
    EXPECT_FALSE(m_progress.IsWindowCreated());
    EXPECT_EQ(m_progress.m_progress.GetPos(), 100);
    EXPECT_EQ(m_progress.m_stStatus.GetWindowText(), "Downlaod Over...");
    EXPECT_TRUE(m_host.GetDlgItem(kMonitor)->isEnabled());

    // Forgets the first write so that the second Enter is judged alone.
    m_link.ops.clear();
    m_panel.WriteEditedGains();
    EXPECT_TRUE(m_link.ops.empty()) << "nothing edited, nothing written";
    EXPECT_EQ(m_progress.m_stStatus.GetWindowText(), "Downlaod Over...") << "and no progress window opened";
}

TEST_F(GainPanelTest, AllNineGoOutInFlagOrderWithTheirStatusLines)
{
    // Gives each gain its own value, from -20 in steps of 10 up to 60, so that a value sent to the
    // wrong register shows up.
    for (size_t i = 0; i < CGainPanel::kGains.size(); ++i)
        m_panel.Display(CGainPanel::kGains[i].address, static_cast<int32_t>(i) * 10 - 20);
    QStringList seen;
    std::vector<int> bar;
    bool monitorDisabled = true;
    // Called once for each gain, before its write. The bar has already moved to this gain's share
    // while the status line still names the previous one, hence the empty first entry.
    m_link.onBusLook = [&] {
        seen << m_progress.m_stStatus.GetWindowText();
        bar.push_back(m_progress.m_progress.GetPos());
        monitorDisabled = monitorDisabled && !m_host.GetDlgItem(kMonitor)->isEnabled();
        EXPECT_TRUE(m_progress.isVisible());
    };
    m_panel.WriteEditedGains();
    // The hook refers to locals of this test.
    m_link.onBusLook = nullptr;
    EXPECT_EQ(WrittenAddresses(), std::vector<int>(kGroupGainPanel.begin(), kGroupGainPanel.end()));
    // The queue carries the 16-bit pattern, not the signed number: -20 is expected as 65516 and
    // -10 as 65526.
    for (size_t i = 0; i < CGainPanel::kGains.size(); ++i)
        EXPECT_EQ(m_link.Writes()[i].value, static_cast<int>((static_cast<int32_t>(i) * 10 - 20) & 0xFFFF));
    EXPECT_EQ(seen, (QStringList{"", "Download Pp...", "Download Pd...", "Download Pf...", "Download Vf...",
                                 "Download Vp...", "Download Vi...", "Download Vd...", "Download Cd..."}));
    // Whole-number percentages of nine steps: 1 * 100 / 9 gives 11, 8 * 100 / 9 gives 88, and the
    // ninth gives 100.
    EXPECT_EQ(bar, (std::vector<int>{11, 22, 33, 44, 55, 66, 77, 88, 100}));
    EXPECT_TRUE(monitorDisabled);
    EXPECT_EQ(m_progress.m_stStatus.GetWindowText(), "Downlaod Over...");
    EXPECT_EQ(m_progress.GetDlgItemText(1046), "Being processed, please wait...");
}

TEST_F(GainPanelTest, ABadBoxStopsTheWholeWriteAndKeepsTheFlags)
{
    // Not a number, above the signed 16-bit range, empty, and below that range.
    const struct {
        int box;
        const char* text;
        const char* label;
    } bad[] = {{kVdEdit, "abc", "Vd:"}, {kVdEdit, "70000", "Vd:"}, {kVdEdit, "", "Vd:"}, {kCiEdit, "-40000", "Ci:"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        Type(kPpEdit, "100");
        auto* box = qobject_cast<QLineEdit*>(m_host.GetDlgItem(b.box));
        // Passing through "1" makes the next setText a real change whatever the box held before,
        // the empty case included.
        box->setText(QStringLiteral("1"));
        box->setText(QString::fromUtf8(b.text));
        // The recorder keeps its messages across the loop, so each case counts from here.
        const size_t before = m_boxes.Texts().size();
        m_panel.WriteEditedGains();
        // Pp is valid and comes first in write order, yet it is not sent: all edited boxes have to
        // pass before the first write.
        EXPECT_TRUE(m_link.ops.empty());
        EXPECT_FALSE(m_progress.IsWindowCreated());
        EXPECT_TRUE(m_panel.EditedFlags()[0]);
        ASSERT_EQ(m_boxes.Texts().size(), before + 1);
        const std::string message = m_boxes.Texts().back();
        EXPECT_NE(message.find(std::string(b.label) + " \"" + b.text + "\""), std::string::npos) << message;
        EXPECT_NE(message.find("32767"), std::string::npos);
        // The box stays marked after a refusal. Without a valid number in it, the empty Vd would
        // still be reported when the Ci case runs.
        box->setText(QStringLiteral("0"));
    }
}

TEST_F(GainPanelTest, WaitForTheBusWakesByItselfAndASecondEnterStartsNothing)
{
    Type(kPpEdit, "1");
    Type(kPdEdit, "2");
    m_link.busFree = false;
    int nested = 0;
    QElapsedTimer clock;
    clock.start();
    // No message arrives while the bus is busy except this timer's; the second
    // Enter comes through it, then the bus frees.
    QTimer::singleShot(30, [&] {
        ++nested;
        // The bus is still busy at this point, so a second run that started its own wait would use
        // up the time limit and fail the elapsed check below.
        m_panel.WriteEditedGains();
        m_link.busFree = true;
    });
    m_panel.WriteEditedGains();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(WrittenAddresses(), (std::vector<int>{kRegPp, kRegPd}));
    EXPECT_LT(clock.elapsed(), CGainPanel::kBusWaitLimitMs) << "woke as soon as the bus was free";
}

TEST_F(GainPanelTest, LinkLostDuringTheWaitEndsTheRunWithAMessage)
{
    Type(kPpEdit, "1");
    Type(kViEdit, "2");
    m_link.busFree = false;
    // The bus stays busy throughout, so only the lost link can end the wait early. The progress
    // window disappears while the run is still inside its wait, and the run has to cope with that.
    QTimer::singleShot(30, [&] {
        m_link.linkUp = false;
        m_progress.DestroyWindow();  // as the main window's link-lost handling does
    });
    m_panel.WriteEditedGains();
    EXPECT_TRUE(m_link.ops.empty());
    EXPECT_FALSE(m_progress.IsWindowCreated());
    // A run that ends in failure must also clear its running state, or later Enters would be
    // refused.
    EXPECT_FALSE(m_panel.Writing());
    EXPECT_TRUE(m_panel.EditedFlags()[0] && m_panel.EditedFlags()[5]) << "what was not written stays marked";
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_NE(m_boxes.Texts()[0].find("lost"), std::string::npos);
    EXPECT_TRUE(m_host.GetDlgItem(kMonitor)->isEnabled());
}

// No timer is set here, so the wait has to wake without outside messages. The test really lasts at
// least kBusWaitLimitMs.
TEST_F(GainPanelTest, BusThatNeverFreesGivesUpAfterABoundedTime)
{
    Type(kPpEdit, "1");
    m_link.busFree = false;
    QElapsedTimer clock;
    clock.start();
    m_panel.WriteEditedGains();
    EXPECT_GE(clock.elapsed(), CGainPanel::kBusWaitLimitMs);
    EXPECT_TRUE(m_link.ops.empty());
    EXPECT_FALSE(m_progress.IsWindowCreated());
    // The unsent value stays marked, so a later Enter can try it again.
    EXPECT_TRUE(m_panel.EditedFlags()[0]);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
}

TEST_F(GainPanelTest, EnterWithTheLinkDownWritesNothing)
{
    Type(kPpEdit, "1");
    // Unlike the loss during a wait, the link is already down when Enter arrives.
    m_link.linkUp = false;
    m_panel.WriteEditedGains();
    EXPECT_TRUE(m_link.ops.empty());
    EXPECT_TRUE(m_panel.EditedFlags()[0]);
    EXPECT_FALSE(m_progress.IsWindowCreated());
}

}  // namespace
