// The Parameter Config dialog against a recording link: tabs and pages,
// filling from the register image, the shown page as target window, UpLoad
// and DownLoad of the shown page's group, and the refusal of bad boxes.
#include "GuiTestSupport.h"
#include "link/DriveRegisters.h"
#include "params/CurrentLoopPageIds.h"
#include "params/ParamConfigDlg.h"
#include "params/ParamConfigDlgIds.h"
#include "params/PosLoopPageIds.h"
#include "params/ThresholdPageIds.h"
#include "params/VelLoopPageIds.h"
#include "support/FakeScreenLink.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {

// Runs the Parameter Config dialog against a fake link that holds a register image and records the
// queued operations, so reads and writes can be compared without a drive. Values come into a page
// from the image at opening, from OnRegValue or from FollowWrite; they leave it only through
// DownLoad, which checks the boxes first. A page keeps its fields apart from the text in its
// boxes, and much of what is checked here is when the one may overwrite the other. Message boxes
// are recorded, so a refusal can be read as text.
class ParamConfigDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
    // Also runs when a case has closed the dialog itself, so DestroyWindow has to accept a window
    // that is already gone.
    void TearDown() override { m_dlg.DestroyWindow(); }

    // A failed ASSERT in a helper leaves only the helper; the case that called it goes on.
    void Open()
    {
        ASSERT_TRUE(m_dlg.Create());
        m_dlg.show();
    }
    void Click(int id)
    {
        auto* b = qobject_cast<QAbstractButton*>(m_dlg.GetDlgItem(id));
        ASSERT_NE(b, nullptr) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Goes through the tab widget's own signal, which is emitted only if the index really changes.
    void ShowTab(int index) { m_dlg.m_tab->setCurrentIndex(index); }
    QString Box(int id) const { return m_dlg.GetDlgItemText(id); }
    // Sends the text key by key, as a user would. An empty text just leaves the box cleared.
    void Type(int id, const QString& text)
    {
        auto* box = qobject_cast<QLineEdit*>(m_dlg.GetDlgItem(id));
        ASSERT_NE(box, nullptr) << id;
        box->clear();
        QTest::keyClicks(box, text);
    }

    // The order of these members matters: the dialog is built with a reference to the link, so the
    // link is constructed before it and destroyed after it.
    guitest::MessageBoxRecorder m_boxes;
    FakeScreenLink m_link;
    CParamConfigDlg m_dlg{m_link};
};

TEST_F(ParamConfigDlgTest, OpensWithFourTabsOnThePosLoopPageFilledFromTheImage)
{
    // Each register gets ten times its own address, so a box filled from the wrong register shows
    // a wrong number: Pp at address 64 has to read 640.
    for (int address : {kRegPp, kRegPd, kRegPf, kRegPosFilter, kRegPosErrorSetting, kRegVelLimit, kRegTempLimit})
        m_link.SetImage(address, static_cast<int16_t>(address * 10));
    // The lowest 16-bit value, to see that the sign survives the way into the box.
    m_link.SetImage(kRegCp, -32768);
    Open();
    EXPECT_EQ(m_dlg.windowTitle(), "Parameter Config");
    ASSERT_NE(m_dlg.m_tab, nullptr);
    ASSERT_EQ(m_dlg.m_tab->count(), 4);
    const char* tabs[] = {"Pos Loop", "Vel Loop", "Current Loop", "Threshold setting"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_dlg.m_tab->tabText(i), tabs[i]);
    EXPECT_EQ(m_dlg.m_tab->currentIndex(), 0);
    EXPECT_TRUE(m_dlg.m_pagePos.isVisible());
    EXPECT_FALSE(m_dlg.m_pageVel.isVisible());
    EXPECT_EQ(m_link.target, m_dlg.m_pagePos.GetSafeHwnd());
    // Two handles that are both 0 would pass the comparison above.
    EXPECT_NE(m_link.target, 0u);

    EXPECT_EQ(Box(PosLoopIds::kPp), "640");
    EXPECT_EQ(Box(PosLoopIds::kPd), "650");
    EXPECT_EQ(Box(PosLoopIds::kPf), "660");
    EXPECT_EQ(Box(PosLoopIds::kPosFilter), "690");
    EXPECT_EQ(Box(PosLoopIds::kPosError), "720");
    // This page is not the one shown: opening fills the boxes of all four pages, not just the
    // first.
    EXPECT_EQ(Box(VelLoopIds::kVelLimit), "860");
    EXPECT_EQ(Box(VelLoopIds::kVp), "") << "a register the drive never sent shows nothing";
    EXPECT_EQ(Box(CurrentLoopIds::kCp), "-32768");
    EXPECT_EQ(Box(ThresholdIds::kTempLimit), "580");
    for (int id : {ParamConfigIds::kUpload, ParamConfigIds::kDownload, ParamConfigIds::kExit})
        EXPECT_NE(m_dlg.GetDlgItem(id), nullptr) << id;
    EXPECT_EQ(Box(ParamConfigIds::kUpload), "UpLoad");
    EXPECT_EQ(Box(ParamConfigIds::kDownload), "DownLoad");
    EXPECT_EQ(Box(ParamConfigIds::kExit), "Exit");
}

// Mixes typed text with arriving values to show which wins. An arriving value is stored in its
// field and then every box of the page is written again from the fields, which drops text that was
// never downloaded.
TEST_F(ParamConfigDlgTest, ShownPageIsTheTargetAndTakesOnlyItsOwnRegisters)
{
    m_link.SetImage(kRegVp, 700);
    Open();
    ShowTab(1);
    EXPECT_EQ(m_link.target, m_dlg.m_pageVel.GetSafeHwnd());
    EXPECT_TRUE(m_dlg.m_pageVel.isVisible());
    EXPECT_FALSE(m_dlg.m_pagePos.isVisible());

    Type(VelLoopIds::kVp, "1234");  // typed, not written
    Type(VelLoopIds::kAcc, "55");
    m_dlg.m_pageVel.OnRegValue(kRegVelLimit, 2500);
    EXPECT_EQ(Box(VelLoopIds::kVelLimit), "2500");
    EXPECT_EQ(Box(VelLoopIds::kVp), "700") << "each value refreshes every box from its field";
    EXPECT_EQ(Box(VelLoopIds::kAcc), "") << "... and a field never sent stays empty";
    // This register belongs to the Current Loop page. The Vel Loop page has no field for it, and
    // the value must not reach the other page either.
    m_dlg.m_pageVel.OnRegValue(kRegLimitCurrent, 99);
    EXPECT_EQ(m_dlg.m_pageVel.FieldOf(kRegLimitCurrent), 0);
    EXPECT_EQ(m_dlg.m_pageCurrent.m_nLimitCurrent, 0);
    EXPECT_EQ(m_dlg.m_pageVel.m_nVelLimit, 2500);
    EXPECT_TRUE(m_link.ops.empty()) << "a tab change reads nothing";
}

struct PageCase {
    int tab;
    std::span<const int> group;
};

TEST_F(ParamConfigDlgTest, UpLoadAndDownLoadActOnTheShownPagesWholeGroup)
{
    const PageCase pages[] = {{0, kGroupPosLoop}, {1, kGroupVelLoop}, {2, kGroupCurrentLoop}, {3, kGroupThreshold}};
    // Gives every register of the four groups a value of its own, so a write to the wrong address
    // cannot pass unnoticed.
    for (const PageCase& p : pages)
        for (int address : p.group)
            m_link.SetImage(address, static_cast<int16_t>(address + 1000));
    Open();
    for (const PageCase& p : pages) {
        SCOPED_TRACE(p.tab);
        ShowTab(p.tab);
        CLoopPage* page = m_dlg.Page(p.tab);
        // Starts the record afresh, so the reads counted belong to this UpLoad and not to the page
        // before.
        m_link.ops.clear();
        Click(ParamConfigIds::kUpload);
        EXPECT_EQ(m_link.Reads(), std::vector<int>(p.group.begin(), p.group.end()));

        // One box changed; every register of the group is written, in group order.
        const CLoopPage::Field& changed = page->Fields()[1];
        Type(changed.boxId, "-2");
        m_link.ops.clear();
        Click(ParamConfigIds::kDownload);
        std::vector<QueuedOp> expected;
        // Writes carry the 16-bit pattern of the value, so -2 is expected as 65536 - 2 = 0xFFFE.
        for (int address : p.group)
            expected.push_back({QueuedOp::Write, address, address == changed.address ? 0xFFFE : address + 1000});
        EXPECT_EQ(m_link.ops, expected);
        // A DownLoad that is accepted also stores the typed value in the page's field.
        EXPECT_EQ(*changed.value, -2);
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(ParamConfigDlgTest, DownLoadWithABadBoxWritesNothingAndNamesEachBadBox)
{
    m_link.SetImage(kRegPp, 300);
    m_link.SetImage(kRegPf, 3);
    m_link.SetImage(kRegPosFilter, 4);
    Open();
    // Above 32767, empty, a number followed by a letter, and one below -32768.
    const struct {
        const char* text;
    } bad[] = {{"70000"}, {""}, {"12x"}, {"-32769"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        // A good value typed in the same attempt: it must be neither named in the message nor
        // stored, since one bad box refuses the whole page.
        Type(PosLoopIds::kPd, "5");
        Type(PosLoopIds::kPosError, QString::fromUtf8(b.text));
        const size_t before = m_boxes.Texts().size();
        Click(ParamConfigIds::kDownload);
        EXPECT_TRUE(m_link.Writes().empty());
        ASSERT_EQ(m_boxes.Texts().size(), before + 1);
        const std::string message = m_boxes.Texts().back();
        EXPECT_NE(message.find(std::string("Pos Error: \"") + b.text + "\""), std::string::npos) << message;
        // The message also tells the permitted range, here by its lower end.
        EXPECT_NE(message.find("-32768"), std::string::npos) << message;
        EXPECT_EQ(message.find("Pd:"), std::string::npos) << message;
        EXPECT_EQ(m_dlg.m_pagePos.m_nPd, 0) << "no field takes a value from a refused download";
        EXPECT_EQ(m_dlg.m_pagePos.m_nPp, 300);
    }
}

// The fields belong to the page objects, which live as long as the dialog object, while the window
// and its tabs are built anew at each opening.
TEST_F(ParamConfigDlgTest, FieldsOutliveTheWindowAndEveryOpeningRefillsFromTheImage)
{
    Open();
    m_dlg.m_pageThreshold.OnRegValue(kRegI2tLimit, 150);
    m_dlg.DestroyWindow();
    EXPECT_EQ(m_dlg.m_pageThreshold.m_nI2tLimit, 150);
    // The tabs go with the window. If they stayed, the next opening would count eight instead of
    // four.
    EXPECT_EQ(m_dlg.m_tab->count(), 0);
    m_link.SetImage(kRegI2tLimit, 120);
    Open();
    EXPECT_EQ(m_dlg.m_tab->count(), 4);
    // The image wins over the field kept from before: 120 is shown, not 150.
    EXPECT_EQ(Box(ThresholdIds::kI2tLimit), "120");
    EXPECT_EQ(m_link.target, m_dlg.m_pagePos.GetSafeHwnd());
}

// Before the drive sent a page's registers its boxes are empty, and a
// DownLoad names each box still empty and says what to do.
TEST_F(ParamConfigDlgTest, BoxesTheDriveNeverSentStayEmptyAndADownLoadOverThemIsRefused)
{
    m_link.SetImage(kRegPd, 0);  // a 0 the drive sent is shown as 0
    m_link.SetImage(kRegVd, -7);
    Open();
    EXPECT_EQ(Box(PosLoopIds::kPd), "0");
    for (int id : {PosLoopIds::kPp, PosLoopIds::kPf, PosLoopIds::kPosFilter, PosLoopIds::kPosError})
        EXPECT_EQ(Box(id), "") << id;
    // A field starts at 0 whether or not a value came, so Holds is what tells a 0 sent by the
    // drive from no value at all.
    EXPECT_FALSE(m_dlg.m_pagePos.Holds(kRegPp));
    EXPECT_TRUE(m_dlg.m_pagePos.Holds(kRegPd));

    // Lists the boxes still empty on each page. Pd and Vd are left out because the image holds
    // values for them.
    const struct {
        int tab;
        std::vector<std::string> named;
    } pages[] = {{0, {"Pp:", "Pos Filtter:", "Pf:", "Pos Error:"}},
                 {1, {"Acc:", "Aff:", "Dec:", "Vel Filtter:", "Vi:", "Vel Limit:", "Vp:", "Continuous Vel:"}},
                 {2, {"Continuous Current:", "Ci:", "Limit Current:", "Cp:"}},
                 {3, {"I2T Limit:", "Temp. Limit:", "Over  Voltage Limit:", "Under Voltage Limit:"}}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.tab);
        ShowTab(p.tab);
        const size_t before = m_boxes.Texts().size();
        Click(ParamConfigIds::kDownload);
        ASSERT_EQ(m_boxes.Texts().size(), before + 1);
        const std::string message = m_boxes.Texts().back();
        // The line break in front ties the label to the start of a line, and the empty quotes show
        // that the box was refused for being empty.
        for (const std::string& label : p.named)
            EXPECT_NE(message.find("\n" + label + " \"\""), std::string::npos) << label << " in " << message;
        EXPECT_NE(message.find("press UpLoad first, or type a value"), std::string::npos) << message;
        EXPECT_EQ(message.find("Vd:"), std::string::npos) << "a box the drive sent is not named";
    }
    EXPECT_TRUE(m_link.Writes().empty());

    // Once typed the box is written, and holds its value at the next opening
    // only if the drive confirmed it (the image knows it).
    ShowTab(3);
    // Typing alone is enough to make the page complete; no UpLoad is needed first.
    for (const CLoopPage::Field& f : m_dlg.m_pageThreshold.Fields())
        Type(f.boxId, "9");
    Click(ParamConfigIds::kDownload);
    EXPECT_EQ(m_link.Writes().size(), kGroupThreshold.size());
    m_dlg.DestroyWindow();
    // Only this one register gets into the image, as if the drive had confirmed it alone; the
    // others are forgotten at the next opening.
    m_link.SetImage(kRegTempLimit, 9);
    Open();
    EXPECT_EQ(Box(ThresholdIds::kTempLimit), "9");
    EXPECT_EQ(Box(ThresholdIds::kI2tLimit), "") << "written but never confirmed";
}

// A write the drive confirmed while the dialog is open: the box of that
// register shows it, the other boxes keep what was typed.
TEST_F(ParamConfigDlgTest, OpenPagesFollowConfirmedWritesOfTheirRegisters)
{
    m_link.SetImage(kRegVp, 500);
    Open();
    ShowTab(1);
    Type(VelLoopIds::kAcc, "77");
    // Unlike OnRegValue, which writes every box of the page again, FollowWrite touches the one box
    // of its register, so the 77 typed above survives.
    m_dlg.FollowWrite(kRegVp, 800);
    m_dlg.FollowWrite(kRegPp, -3);  // a page not shown
    EXPECT_EQ(Box(VelLoopIds::kVp), "800");
    EXPECT_EQ(Box(VelLoopIds::kAcc), "77");
    EXPECT_EQ(Box(PosLoopIds::kPp), "-3");
    EXPECT_EQ(m_dlg.m_pagePos.m_nPp, -3);
    // A confirmed write counts as a value from the drive, so the box is no longer one that
    // DownLoad refuses as never sent.
    EXPECT_TRUE(m_dlg.m_pagePos.Holds(kRegPp));
    m_dlg.DestroyWindow();
    m_dlg.FollowWrite(kRegVp, 900);  // closed: the next opening reads the image
    // The call on a closed dialog changes nothing; the field keeps the 800 from before.
    EXPECT_EQ(m_dlg.m_pageVel.m_nVp, 800);
}

}  // namespace

// The boxes of each page, in the order Tab moves through them on the screen.
struct PageBoxes {
    int tab;
    std::vector<int> boxes;
    // Runs parallel to boxes: the label at an index belongs to the box at that index. The
    // spelling, down to the double space, has to match the dialog's, because the labels are
    // searched for in its messages.
    std::vector<std::string> labels;
};
const PageBoxes kPagesInTabOrder[] = {
    {0,
     {PosLoopIds::kPp, PosLoopIds::kPd, PosLoopIds::kPf, PosLoopIds::kPosFilter, PosLoopIds::kPosError},
     {"Pp:", "Pd:", "Pf:", "Pos Filtter:", "Pos Error:"}},
    {1,
     {VelLoopIds::kVp, VelLoopIds::kVi, VelLoopIds::kVd, VelLoopIds::kAff, VelLoopIds::kVelFilter,
      VelLoopIds::kContinuousVel, VelLoopIds::kVelLimit, VelLoopIds::kAcc, VelLoopIds::kDec},
     {"Vp:", "Vi:", "Vd:", "Aff:", "Vel Filtter:", "Continuous Vel:", "Vel Limit:", "Acc:", "Dec:"}},
    {2,
     {CurrentLoopIds::kCp, CurrentLoopIds::kCi, CurrentLoopIds::kContinuousCurrent, CurrentLoopIds::kLimitCurrent},
     {"Cp:", "Ci:", "Continuous Current:", "Limit Current:"}},
    {3,
     {ThresholdIds::kTempLimit, ThresholdIds::kOverVoltageLimit, ThresholdIds::kUnderVoltageLimit,
      ThresholdIds::kI2tLimit},
     {"Temp. Limit:", "Over  Voltage Limit:", "Under Voltage Limit:", "I2T Limit:"}},
};

// Checks the table against the real focus chain first and the message against the table second, so
// the message is tied to what Tab does on the screen.
TEST_F(ParamConfigDlgTest, RefusalListsTheBadBoxesInTheOrderTabMovesThroughThem)
{
    Open();
    for (const PageBoxes& p : kPagesInTabOrder) {
        SCOPED_TRACE(p.tab);
        ShowTab(p.tab);
        // The focus chain on the screen is the order the message must follow.
        QWidget* first = m_dlg.GetDlgItem(p.boxes.front());
        ASSERT_NE(first, nullptr);
        QWidget* w = first;
        for (size_t i = 1; i < p.boxes.size(); ++i) {
            // The focus chain also runs through widgets that Tab skips, such as labels, so those
            // are passed over.
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            EXPECT_EQ(w, m_dlg.GetDlgItem(p.boxes[i])) << "Tab after box " << i - 1;
        }
        Click(ParamConfigIds::kDownload);  // every box is empty: all are named
        ASSERT_FALSE(m_boxes.Texts().empty());
        const std::string message = m_boxes.Texts().back();
        size_t at = 0;
        for (const std::string& label : p.labels) {
            // Each search starts after the label found before, so a label that comes too early in
            // the message is not found and the case fails.
            const size_t found = message.find("\n" + label + " \"", at);
            ASSERT_NE(found, std::string::npos) << label << " after position " << at << " in " << message;
            at = found + 1;
        }
    }
    EXPECT_TRUE(m_link.Writes().empty());
}

// Escape ends the dialog wherever the focus stands, on the first page shown
// and after any tab changes, as in every other dialog.
TEST_F(ParamConfigDlgTest, EscapeInABoxOfAnyPageClosesTheDialogAfterTabChangesToo)
{
    // Three ways to reach a page. The last one chooses the same tab twice, which changes nothing
    // the second time.
    const struct {
        const char* name;
        std::vector<int> tabsBefore;  // the tabs chosen before the page's own
    } routes[] = {{"straight", {}}, {"there and back", {3, 1, 0, 2}}, {"same tab twice", {2, 2}}};
    for (const auto& route : routes) {
        for (const PageBoxes& p : kPagesInTabOrder) {
            // The first and the last box of each page, so 3 routes, 4 pages and 2 boxes make 24
            // openings of the same dialog object.
            for (int boxId : {p.boxes.front(), p.boxes.back()}) {
                SCOPED_TRACE(std::string(route.name) + " tab " + std::to_string(p.tab) + " box " +
                             std::to_string(boxId));
                m_link.SetImage(kRegPp, 10);
                Open();
                for (int t : route.tabsBefore)
                    ShowTab(t);
                ShowTab(p.tab);
                QWidget* box = m_dlg.GetDlgItem(boxId);
                ASSERT_NE(box, nullptr);
                box->setFocus();
                // The key goes to the box and not to the dialog, so it has to find its way up
                // through the page, which is a dialog itself.
                QTest::keyClick(box, Qt::Key_Escape);
                EXPECT_FALSE(m_dlg.IsWindowCreated()) << "the dialog is still open";
                EXPECT_FALSE(m_dlg.isVisible());
                // Makes sure the next turn starts without a window even if the checks above
                // failed.
                m_dlg.DestroyWindow();
            }
        }
    }
    EXPECT_TRUE(m_link.Writes().empty());
}

// Whatever ends a page, the dialog is either closed or shows the page whole;
// a DownLoad never sends boxes nobody can see.
TEST_F(ParamConfigDlgTest, NoWayLeavesABlankPageWhoseDownLoadWrites)
{
    using Act = std::function<void(CLoopPage&, QWidget & box)>;
    const struct {
        const char* name;
        // Gets both the page and a box, as the keys go to the box and the other ways act on the
        // page. The calls made through QDialog still reach the page's own overrides, since accept
        // and reject are virtual.
        Act act;
    } ways[] = {
        {"Escape", [](CLoopPage&, QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        {"Return", [](CLoopPage&, QWidget& box) { QTest::keyClick(&box, Qt::Key_Return); }},
        {"keypad Enter", [](CLoopPage&, QWidget& box) { QTest::keyClick(&box, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"page rejected", [](CLoopPage& page, QWidget&) { static_cast<QDialog&>(page).reject(); }},
        {"page accepted", [](CLoopPage& page, QWidget&) { static_cast<QDialog&>(page).accept(); }},
        {"page closed", [](CLoopPage& page, QWidget&) { page.close(); }},
        {"page hidden", [](CLoopPage& page, QWidget&) { page.hide(); }},
    };
    for (const auto& way : ways) {
        for (const PageBoxes& p : kPagesInTabOrder) {
            SCOPED_TRACE(std::string(way.name) + " on tab " + std::to_string(p.tab));
            Open();
            ShowTab(p.tab);
            CLoopPage& page = *m_dlg.Page(p.tab);
            // Fills each box with a valid number, so a DownLoad that writes nothing cannot be
            // explained by a refusal.
            for (int id : p.boxes)
                Type(id, "7");
            QWidget* box = m_dlg.GetDlgItem(p.boxes.front());
            box->setFocus();
            m_link.ops.clear();
            way.act(page, *box);
            // If the way has closed the whole dialog, there is no button left to press and nothing
            // more to check.
            if (m_dlg.IsWindowCreated()) {
                // Read before the click, so that it describes the page as the way left it and not
                // as DownLoad may have changed it.
                const bool shown = page.IsWindowCreated() && page.isVisible();
                Click(ParamConfigIds::kDownload);
                if (shown)
                    EXPECT_EQ(m_link.Writes().size(), p.boxes.size()) << "the page shown is written whole";
                else
                    EXPECT_TRUE(m_link.Writes().empty()) << "a page not on the screen was written";
            }
            // Each combination gets a fresh window and an empty record, so a page hidden in one
            // turn cannot affect the next.
            m_dlg.DestroyWindow();
            m_link.ops.clear();
        }
    }
}
