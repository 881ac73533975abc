// The Run Status dialog against a recording link: green lamps at opening,
// the lamp rule from the run status word, the 500 ms read, and the timer
// stopped for good once the link is down.
#include "GuiTestSupport.h"
#include "app/AppResources.h"
#include "link/DriveRegisters.h"
#include "params/RunStatusDlg.h"
#include "params/RunStatusDlgIds.h"
#include "support/FakeScreenLink.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace {

using namespace RunStatusIds;

constexpr int kFaultLamps[] = {kOverCurrentLamp, kOverVoltageLamp, kUnderVoltageLamp, kOverLoadLamp,
                               kOverTempLamp,    kPosErrorLamp,    kEncoderErrorLamp};

enum class Lamp { Green, Red, None };

class RunStatusDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
    void TearDown() override { m_dlg.DestroyWindow(); }

    // What the lamp shows, judged by the colour at its centre.
    Lamp Shown(int id) const
    {
        auto* label = qobject_cast<QLabel*>(m_dlg.GetDlgItem(id));
        if (!label || label->pixmap().isNull())
            return Lamp::None;
        const QImage image = label->pixmap().toImage();
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        if (c.green() > 2 * c.red())
            return Lamp::Green;
        if (c.red() > 2 * c.green())
            return Lamp::Red;
        return Lamp::None;
    }
    void ExpectLamps(Lamp run, Lamp faults)
    {
        EXPECT_EQ(Shown(kRunLamp), run);
        for (int id : kFaultLamps)
            EXPECT_EQ(Shown(id), faults) << id;
    }

    FakeScreenLink m_link;
    CRunStatusDlg m_dlg{m_link, [](bool green) { return LoadLampBitmap(green ? IDB_LAMP_ON : IDB_LAMP_OFF); }};
};

TEST_F(RunStatusDlgTest, LampImagesAreTwelvePixelRoundLampsOnBlack)
{
    for (int id : {IDB_LAMP_ON, IDB_LAMP_OFF}) {
        const QImage image = LoadLampBitmap(id).toImage();
        ASSERT_FALSE(image.isNull()) << id;
        EXPECT_EQ(image.size(), QSize(12, 12));
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black)) << "black corners";
    }
}

TEST_F(RunStatusDlgTest, OpensWithAllLampsGreenReadingEvery500ms)
{
    ASSERT_TRUE(m_dlg.Create());
    m_dlg.show();
    EXPECT_EQ(m_dlg.windowTitle(), "Run Status");
    ExpectLamps(Lamp::Green, Lamp::Green);
    EXPECT_EQ(m_link.target, m_dlg.GetSafeHwnd());
    EXPECT_TRUE(m_dlg.HasTimer(CRunStatusDlg::kReadTimer));
    EXPECT_TRUE(m_link.ops.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_link.Reads().size() >= 2; }, 3000));
    for (int address : m_link.Reads())
        EXPECT_EQ(address, kRegRunStatus);
}

TEST_F(RunStatusDlgTest, RunBitSetsTheRunLampAndTheFaultLampsShowTheOpposite)
{
    ASSERT_TRUE(m_dlg.Create());
    m_dlg.OnRegValue(kRegRunStatus, 0);
    ExpectLamps(Lamp::Red, Lamp::Green);
    m_dlg.OnRegValue(kRegRunStatus, kRunStatusRunning);
    ExpectLamps(Lamp::Green, Lamp::Red);
    m_dlg.OnRegValue(kRegRunStatus, 0xFFFE);  // only bit 0 is looked at
    ExpectLamps(Lamp::Red, Lamp::Green);
    m_dlg.OnRegValue(kRegLinkCheck - 1, kRunStatusRunning);  // another address changes nothing
    m_dlg.OnRegValue(kRegPp, kRunStatusRunning);
    ExpectLamps(Lamp::Red, Lamp::Green);
}

TEST_F(RunStatusDlgTest, LinkDownAtATickStopsTheTimerForGood)
{
    ASSERT_TRUE(m_dlg.Create());
    m_link.linkUp = false;
    m_dlg.OnTimer(CRunStatusDlg::kReadTimer);
    EXPECT_TRUE(m_link.ops.empty());
    EXPECT_FALSE(m_dlg.HasTimer(CRunStatusDlg::kReadTimer));
    m_link.linkUp = true;
    QTest::qWait(1200);
    EXPECT_TRUE(m_link.ops.empty()) << "no further tick while the dialog stays open";
    EXPECT_TRUE(m_dlg.IsWindowCreated());
}

TEST_F(RunStatusDlgTest, ClosingStopsTheTimer)
{
    ASSERT_TRUE(m_dlg.Create());
    m_dlg.DestroyWindow();
    EXPECT_FALSE(m_dlg.HasTimer(CRunStatusDlg::kReadTimer));
}

}  // namespace
