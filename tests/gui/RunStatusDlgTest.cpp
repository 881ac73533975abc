// The Run Status dialog against a recording link: green lamps at opening,
// each lamp from its bit of the run status word and the word as text, the 500 ms read, and the timer
// stopped for good once the link is down.
#include "GuiTestSupport.h"
#include "app/AppResources.h"
#include "link/DriveRegisters.h"
#include "params/RunStatusDlg.h"
#include "params/RunStatusDlgIds.h"
#include "support/FakeScreenLink.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using namespace RunStatusIds;

// Opens the Run Status dialog on a link that records requests, then feeds it register notices and
// timer ticks, partly by hand and partly by waiting for the real timer. Lamps are judged by the
// pixels they display, so picture loading is tested along with the bit logic. The run lamp is
// green when its bit is set, while the fault lamps are red when theirs are.
constexpr int kFaultLamps[] = {kOverCurrentLamp, kOverVoltageLamp, kUnderVoltageLamp, kOverLoadLamp,
                               kOverTempLamp,    kPosErrorLamp,    kEncoderErrorLamp};

// None stands for a missing picture or an unclear colour, so either fails a comparison with Green
// or Red.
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
        // The centre is sampled because the corners of the round lamp are black.
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        // One colour must be more than twice the other: (0,200,0) is green, but (200,200,0) and
        // plain black match neither test and give None.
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
    // Declared after the link it refers to, so it is built later and destroyed earlier.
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
    // The dialog registers itself as the window that receives the register notices.
    EXPECT_EQ(m_link.target, m_dlg.GetSafeHwnd());
    EXPECT_TRUE(m_dlg.HasTimer(CRunStatusDlg::kReadTimer));
    // Opening only starts the timer; the first read comes with the first tick.
    EXPECT_TRUE(m_link.ops.empty());
    // Two reads need two ticks, about 1 s, which shows that the timer repeats; 3 s leaves room for
    // a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_link.Reads().size() >= 2; }, 3000));
    for (int address : m_link.Reads())
        EXPECT_EQ(address, kRegRunStatus);
}

struct StatusCase {
    const char* name;
    int32_t word;      // as the notice delivers it, sign-extended
    bool running;      // "Run:" green
    int redFaults;     // bit i set: fault lamp i (lamp table order) red
    const char* text;  // the status word as the dialog writes it
};

// Fault lamps in the order of the lamp table: "Over Current:" (bit 1) to "Encoder Error:" (bit 7).
const StatusCase kStatusCases[] = {
    {"Stopped", 0x0000, false, 0x00, "Status word 0x0000"},
    {"RunningHealthy", 0x0001, true, 0x00, "Status word 0x0001"},
    {"OverCurrent", 0x0002, false, 0x01, "Status word 0x0002"},
    {"OverVoltage", 0x0004, false, 0x02, "Status word 0x0004"},
    {"UnderVoltage", 0x0008, false, 0x04, "Status word 0x0008"},
    {"OverLoad", 0x0010, false, 0x08, "Status word 0x0010"},
    {"OverTemp", 0x0020, false, 0x10, "Status word 0x0020"},
    {"PosError", 0x0040, false, 0x20, "Status word 0x0040"},
    {"EncoderError", 0x0080, false, 0x40, "Status word 0x0080"},
    {"RunningWithPosError", 0x0041, true, 0x20, "Status word 0x0041"},
    {"UnassignedBitsOnly", 0x7F00, false, 0x00, "Status word 0x7f00"},
    {"AllBits", -1, true, 0x7F, "Status word 0xffff"},
    // Letters as the upload's "Upload Addr. 0x9f" writes them: lower case.
    {"OverTempAndEncoderError", 0x00A0, false, 0x50, "Status word 0x00a0"},
};

TEST_F(RunStatusDlgTest, EachLampShowsItsBitAndTheWordIsShownWhole)
{
    ASSERT_TRUE(m_dlg.Create());
    auto* text = m_dlg.findChild<QLabel*>("statusWordText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().isEmpty()) << "no word before the first reading";
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.name);
        // All cases run on one open dialog, so each word must also reset the lamps the word before
        // it turned red.
        m_dlg.OnRegValue(kRegRunStatus, c.word);
        EXPECT_EQ(Shown(kRunLamp), c.running ? Lamp::Green : Lamp::Red);
        // Fault lamp i belongs to bit i + 1 of the word, as bit 0 is the run lamp. For 0x0041,
        // bits 0 and 6 are set: the run lamp is green and lamp 5 is red, matching 0x20 >> 5.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(Shown(kFaultLamps[i]), (c.redFaults >> i) & 1 ? Lamp::Red : Lamp::Green) << "fault lamp " << i;
        // The last case delivers -1 and expects 0xFFFF, so only the low 16 bits may be printed.
        EXPECT_EQ(text->text().toStdString(), c.text);
    }
}

// Its one button is the default: Enter does what Exit does, Escape ends it too.
TEST_F(RunStatusDlgTest, EnterAndEscapeCloseItAsItsExitButtonDoes)
{
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                {"Escape", Qt::Key_Escape, Qt::NoModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(m_dlg.Create());
        m_dlg.show();
        auto* exit = qobject_cast<QPushButton*>(m_dlg.GetDlgItem(kExit));
        ASSERT_NE(exit, nullptr);
        EXPECT_TRUE(exit->isDefault());
        QTest::keyClick(&m_dlg, k.key, k.modifiers);
        EXPECT_FALSE(m_dlg.IsWindowCreated());
        EXPECT_FALSE(m_dlg.HasTimer(CRunStatusDlg::kReadTimer));
        m_dlg.DestroyWindow();
    }
}

TEST_F(RunStatusDlgTest, OtherAddressesChangeNoLamp)
{
    ASSERT_TRUE(m_dlg.Create());
    m_dlg.OnRegValue(kRegRunStatus, kRunStatusRunning);
    // Taken for a status word, 0xFFFE would turn all eight lamps red, and the 0 below would turn
    // the run lamp red. A missing address check therefore shows up.
    m_dlg.OnRegValue(kRegLinkCheck - 1, 0xFFFE);
    m_dlg.OnRegValue(kRegPp, 0);
    ExpectLamps(Lamp::Green, Lamp::Green);
    EXPECT_EQ(m_dlg.findChild<QLabel*>("statusWordText")->text(), "Status word 0x0001");
}

TEST_F(RunStatusDlgTest, LinkDownAtATickStopsTheTimerForGood)
{
    ASSERT_TRUE(m_dlg.Create());
    m_link.linkUp = false;
    // Called directly, so the tick is handled at once: the dialog must look at the link before it
    // reads, and stop its timer.
    m_dlg.OnTimer(CRunStatusDlg::kReadTimer);
    EXPECT_TRUE(m_link.ops.empty());
    EXPECT_FALSE(m_dlg.HasTimer(CRunStatusDlg::kReadTimer));
    m_link.linkUp = true;
    // Long enough for two periods of 500 ms, so a timer that was still running would have read by
    // now that the link is back.
    QTest::qWait(1200);
    EXPECT_TRUE(m_link.ops.empty()) << "no further tick while the dialog stays open";
    EXPECT_TRUE(m_dlg.IsWindowCreated());
}

TEST_F(RunStatusDlgTest, ClosingStopsTheTimer)
{
    ASSERT_TRUE(m_dlg.Create());
    // The object outlives its window here, so the timer has to end with the window and not with
    // the object.
    m_dlg.DestroyWindow();
    EXPECT_FALSE(m_dlg.HasTimer(CRunStatusDlg::kReadTimer));
}

}  // namespace
