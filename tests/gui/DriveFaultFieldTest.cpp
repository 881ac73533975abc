// A drive fault in sight on the main window: the field beside the link's
// state names the faults the run status word shows, in red, while the link
// is up, and is gone when the fault clears or the link goes down.
#include "app/DriveFaultField.h"
#include "app/PortConfigDlg.h"
#include "app/ServoMainDlg.h"
#include "link/DriveRegisters.h"
#include "monitor/SignalCatalog.h"

#include "GuiTestSupport.h"
#include "SimWindow.h"

#include <gtest/gtest.h>

#include <regex>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace {

class DriveFaultFieldTest : public ::testing::Test, protected guitest::SimWindow {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
    QLabel* Field() const { return m_dlg->findChild<QLabel*>(QStringLiteral("driveFaultStatic")); }
};

TEST(DriveFaultText, NamesEachFaultBitAsRunStatusDoes)
{
    struct Case {
        int status;
        const char* text;
    };
    const Case cases[] = {
        {0x0000, ""},
        {kRunStatusRunning, ""},
        {kRunStatusRunning | kRunStatusOverCurrent, "Drive fault: Over Current"},
        {kRunStatusOverLoad | kRunStatusEncoderError, "Drive fault: Over Load, Encoder Error"},
        {0x00FE,
         "Drive fault: Over Current, Over Voltage, Under Voltage, Over Load, Over Temp, Pos Error, "
         "Encoder Error"},
        {0x7F01, ""},  // bits the lamps do not show
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDriveFaultField::FaultText(c.status).toStdString(), c.text) << std::hex << c.status;
}

TEST_F(DriveFaultFieldTest, AFaultTurnsTheFieldRedWhileTheLinkIsUpAndItGoesWhenItClears)
{
    OpenConnected();
    QLabel* field = Field();
    ASSERT_NE(field, nullptr);
    QTest::qWait(CDriveFaultField::kReadPeriodMs + 500);
    EXPECT_FALSE(field->isVisible()) << "a healthy drive shows no fault";

    m_drive.SetFaultBits(kRunStatusOverCurrent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->isVisible(); }, 3 * CDriveFaultField::kReadPeriodMs));
    EXPECT_EQ(field->text(), "Drive fault: Over Current");
    EXPECT_TRUE(field->styleSheet().contains("background")) << "drawn in red";
    EXPECT_TRUE(m_dlg->FaultField().Faulted());

    m_drive.SetFaultBits(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !field->isVisible(); }, 3 * CDriveFaultField::kReadPeriodMs))
        << field->text().toStdString();

    // The link goes down: no fault is claimed for a drive that is not heard.
    m_drive.SetFaultBits(kRunStatusOverTemp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->isVisible(); }, 3 * CDriveFaultField::kReadPeriodMs));
    // Port Config is offered: look at the field then, and close it.
    bool offered = false, shownThen = true;
    QString textThen = QStringLiteral("?");
    guitest::ActWhen whenOffered([] { return guitest::FindVisibleWindow<CPortConfigDlg>() != nullptr; },
                                 [&] {
                                     offered = true;
                                     shownThen = field->isVisible();
                                     textThen = field->text();
                                     guitest::FindVisibleWindow<CPortConfigDlg>()->EndDialog(IDCANCEL);
                                 });
    m_server->Faults().silent = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return offered; }, 8000));
    EXPECT_FALSE(shownThen);
    EXPECT_TRUE(textThen.isEmpty()) << textThen.toStdString();
}

// While monitoring, the status read goes with a tick's reads: the fault is
// still in sight.
TEST_F(DriveFaultFieldTest, WhileMonitoringTheFaultIsReadWithTheTicks)
{
    OpenConnected();
    m_drive.SetFaultBits(kRunStatusOverLoad);
    qobject_cast<QComboBox*>(m_dlg->GetDlgItem(MainIds::kCn1Signal))
        ->setCurrentIndex(static_cast<int>(MonitorSignal::TestData1));
    qobject_cast<QComboBox*>(m_dlg->GetDlgItem(MainIds::kSampleTime))->setCurrentIndex(5);  // 500 ms
    qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(MainIds::kMonitor))->click();
    ASSERT_TRUE(m_dlg->Monitor().Monitoring());
    const uint64_t before = m_drive.StatusReadCount();
    QTest::qWait(3200);
    QLabel* field = Field();
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), "Drive fault: Over Load");
    EXPECT_GE(m_drive.StatusReadCount() - before, 2u) << "read about once a second";
    EXPECT_LE(m_drive.StatusReadCount() - before, 4u);
    qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(MainIds::kMonitor))->click();
    // (That no tick is lost to it: MonitorWindowTest.SamplePeriodChangeRestartsTheRunningTimer.)
}

// The link's counts, where a person finds them: the window's menu.
TEST_F(DriveFaultFieldTest, TheWindowsMenuShowsTheLinksCounts)
{
    OpenConnected();
    QAction* item = nullptr;
    for (QAction* a : m_dlg->SystemMenu()->actions())
        if (a->text() == QStringLiteral("Link statistics..."))
            item = a;
    ASSERT_NE(item, nullptr);
    QTest::qWait(300);
    item->trigger();
    ASSERT_FALSE(m_boxes.Texts().empty());
    const std::string text = m_boxes.Texts().back();
    EXPECT_EQ(text.rfind("Since /dev/pts/", 0), 0u) << text;
    const std::regex counts(
        R"(was opened: [1-9]\d* exchanges?, \d+ repeats?, 0 CRC errors, 0 exceptions, 0 unasked answers; latency min )");
    EXPECT_TRUE(std::regex_search(text, counts)) << text;
}

}  // namespace
