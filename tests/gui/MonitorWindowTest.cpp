// Monitoring on the main window: against the simulated drive over a
// pseudo-terminal through the real link (samples arrive in the buffers, the
// statistics follow, a lost link stops monitoring and keeps the buffers), and
// the channel, time, colour and width controls.
#include "app/PortConfigDlg.h"
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "monitor/ColorSwatch.h"
#include "monitor/CurveCtrl.h"
#include "platform/core/ColorDialog.h"
#include "platform/core/FileDialog.h"
#include "platform/qt/QtMessageSink.h"
#include "platform/qt/SpinButtonCtrl.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"
#include "support/ScratchDir.h"

#include "GuiTestSupport.h"
#include "SimWindow.h"
#include "UnderFileSizeLimit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

using namespace MainIds;
using guitest::ActWhen;
using guitest::FindVisibleWindow;

namespace {

// Works the servo main window through its own combos, buttons and spin controls, then compares the
// three places a sample ends up: the signal buffers, the plot's data and the statistics boxes.
// Cases that need live samples start with OpenConnected and wait in qWaitFor, which keeps the
// event loop running so timers and answers are handled. Cases about settings or queueing start
// with OpenWindow and need no drive. Control ids and signal values serve as indices, so the
// helpers below turn both into widgets and buffer rows. Colour and file dialogs are answered by
// handlers installed through free functions; they outlast a case unless they are reset.
class MonitorWindowTest : public ::testing::Test, protected guitest::SimWindow {
protected:
    // Runs once before the first case, because Qt cannot make a widget without an application
    // object.
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    // gtest calls this even after a failed ASSERT has left the case early. The colour handler goes
    // first, because some cases install one that captures their locals by reference.
    void TearDown() override
    {
        SetColorDialogHandler({});
        CloseWindow();
    }

    // For the signal combos the position equals the MonitorSignal value, with 0 for None. Setting
    // the index a combo already has emits no change signal, and unlike Click this works on a
    // disabled control too.
    void Select(int comboId, int pos) { qobject_cast<QComboBox*>(m_dlg->GetDlgItem(comboId))->setCurrentIndex(pos); }
    // Sends a real press and release to the middle of the button, so a disabled button does not
    // react.
    void Click(int id) { QTest::mouseClick(qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(id)), Qt::LeftButton); }
    QString Text(int id) const { return m_dlg->GetDlgItemText(id); }
    bool Enabled(int id) const { return m_dlg->GetDlgItem(id)->isEnabled(); }
    int Count(MonitorSignal s) const { return m_dlg->Monitor().SignalBuffers().Count(static_cast<int>(s)); }
    // Returns a copy, so a case can hold it against the buffer's later content.
    std::vector<int32_t> Buffer(MonitorSignal s) const
    {
        const int n = static_cast<int>(s);
        return {m_dlg->Monitor().SignalBuffers().Samples(n), m_dlg->Monitor().SignalBuffers().Samples(n) + Count(s)};
    }
    CCurveCtrl& Curve() const { return *m_dlg->Monitor().Curve(); }
};

// Channels 1 and 4 share Real Vel and channel 2 shows the two-word Pos Cmd, so one run covers
// shared signals, joined words and, on channel 3, an empty row. The plot, the boxes and the
// buffers are compared only after monitoring has stopped, when they no longer move.
TEST_F(MonitorWindowTest, SamplesArriveAndTheStatisticsFollow)
{
    OpenConnected();
    Select(kCn1Signal, static_cast<int>(MonitorSignal::RealVel));
    Select(kCn2Signal, static_cast<int>(MonitorSignal::PosCmd));
    Select(kCn4Signal, static_cast<int>(MonitorSignal::RealVel));
    // Channels are counted, not distinct signals: 1, 2 and 4 make three although two of them show
    // the same one.
    EXPECT_EQ(Curve().Data().m_nActiveChannels, 3);
    EXPECT_EQ(Curve().m_strLabel[1], "Pos Cmd");
    for (int id : kMaxFields)
        EXPECT_EQ(Text(id), "") << "empty until the first sample";

    Click(kMonitor);
    ASSERT_TRUE(m_dlg->Monitor().Monitoring());
    // The same button starts and stops, so its caption tells which of the two the next click does.
    EXPECT_EQ(Text(kMonitor), "Stop Monitor");
    for (int id : kMonitorLocked)
        EXPECT_FALSE(Enabled(id)) << "control " << id;
    EXPECT_TRUE(Enabled(kMonitor));

    // 100 ms ticks: a full window of 11 samples within a few seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Count(MonitorSignal::RealVel) == 11 && Count(MonitorSignal::PosCmd) == 11; }, 10000));
    // The second click on the button stops monitoring; the timer must go with it, or ticks would
    // keep queueing reads.
    Click(kMonitor);
    EXPECT_FALSE(m_dlg->Monitor().Monitoring());
    EXPECT_FALSE(m_dlg->HasTimer(CServoMainDlg::kMonitorTimer));
    for (int id : kMonitorLocked)
        EXPECT_TRUE(Enabled(id)) << "control " << id;
    QTest::qWait(150);  // an answer still on the line lands before we look

    // What the plot holds is the buffer, and the rows show its statistics.
    const std::vector<int32_t> vel = Buffer(MonitorSignal::RealVel);
    // Fatal on a mismatch, because the next line reads 11 values through a raw pointer.
    ASSERT_EQ(Curve().Data().m_nCount[0], 11);
    EXPECT_EQ(std::vector<int32_t>(Curve().Data().m_aSamples[0], Curve().Data().m_aSamples[0] + 11), vel);
    const int32_t max = *std::max_element(vel.begin(), vel.end());
    const int32_t min = *std::min_element(vel.begin(), vel.end());
    int32_t sum = 0;
    for (int32_t v : vel)
        sum += v;
    EXPECT_EQ(Text(kCn1Max), QString::number(max));
    EXPECT_EQ(Text(kCn1Min), QString::number(min));
    // The average is an integer division that drops the fraction towards zero: a sum of -25 over
    // 11 samples gives -2, not -3.
    EXPECT_EQ(Text(kCn1Average), QString::number(sum / 11));
    EXPECT_EQ(Text(kCn4Max), Text(kCn1Max)) << "two channels on one signal";
    EXPECT_EQ(Text(kCn4Average), Text(kCn1Average));
    EXPECT_EQ(Text(kCn3Max), "0") << "a None row is written with zeros";
    EXPECT_EQ(Text(kCn3Average), "0");
    // On a constant signal the maximum, minimum and average would all be one number, and the
    // comparisons above could not tell them apart.
    EXPECT_GT(max - min, 50) << "the simulated drive moves";
    // Pos Cmd joins its two words: the command runs between 0 and 48000 counts.
    for (int32_t p : Buffer(MonitorSignal::PosCmd)) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 48000);
    }
    // The plot's arrays count channels from 0, so CN2 is index 1.
    EXPECT_EQ(Text(kCn2Max), QString::number(Curve().Data().m_nMax[1]));
    // Signals no channel shows are not read.
    EXPECT_EQ(Count(MonitorSignal::VelError), 0);
    EXPECT_EQ(Count(MonitorSignal::RealPos), 0);
}

// The appearance of the port dialog marks the moment of loss. The buffer is copied at that moment
// and compared again later, which shows both that monitoring had already stopped and that nothing
// was added or cleared afterwards.
TEST_F(MonitorWindowTest, LostLinkStopsMonitoringAndKeepsTheBuffers)
{
    OpenConnected();
    Select(kCn1Signal, static_cast<int>(MonitorSignal::RealPos));
    Click(kMonitor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(MonitorSignal::RealPos) >= 4; }, 10000));

    // From here the simulated drive gives no answers while the pseudo-terminal stays open, so the
    // link has to notice the loss by itself.
    m_server->Faults().silent = true;
    std::vector<int32_t> atLoss;
    bool monitoringThen = true;
    // Set up before the wait, since the action has to run while the port dialog is open. It takes
    // its two readings first and only then dismisses the dialog, so that they describe the state
    // at the offer.
    ActWhen whenOffered([] { return FindVisibleWindow<CPortConfigDlg>() != nullptr; },
                        [&] {
                            atLoss = Buffer(MonitorSignal::RealPos);
                            monitoringThen = m_dlg->Monitor().Monitoring();
                            FindVisibleWindow<CPortConfigDlg>()->EndDialog(IDCANCEL);
                        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return whenOffered.Done(); }, 8000));
    // Three sample periods of 100 ms: a timer still running would have ticked by now.
    QTest::qWait(300);
    EXPECT_FALSE(monitoringThen);
    EXPECT_FALSE(m_dlg->Monitor().Monitoring());
    EXPECT_FALSE(m_dlg->HasTimer(CServoMainDlg::kMonitorTimer));
    EXPECT_EQ(Text(kMonitor), "Monitor");
    EXPECT_GE(atLoss.size(), 4u);
    // Compares the values and not only the count, because a full buffer keeps its length while
    // newer samples replace older ones.
    EXPECT_EQ(Buffer(MonitorSignal::RealPos), atLoss);
    EXPECT_EQ(Curve().Data().m_nCount[0], static_cast<int>(atLoss.size()));
}

// A repeat between the two word reads of a pair: that sample is left out,
// as a lost tick is, and the pair's later samples come again.
TEST_F(MonitorWindowTest, APairWithARepeatBetweenItsWordsIsLeftOut)
{
    OpenConnected();
    // Pos Cmd is read as two registers and can be torn; Real Vel is a single register beside it.
    Select(kCn1Signal, static_cast<int>(MonitorSignal::PosCmd));
    Select(kCn2Signal, static_cast<int>(MonitorSignal::RealVel));
    Click(kMonitor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(MonitorSignal::PosCmd) >= 2; }, 10000));
    // The baseline: with prompt answers no pair is torn, so the count further down comes from the
    // delay.
    EXPECT_EQ(m_dlg->Monitor().TornPairs(), 0);

    // The second word's answer comes after its repeat went out.
    m_server->Faults().delayAddress = kRegPosCmdSecond;
    m_server->Faults().delayMs = 250;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dlg->Monitor().TornPairs() >= 1; }, 10000));
    m_server->Faults().delayMs = 0;
    const int taken = Count(MonitorSignal::PosCmd);
    // The buffer stops growing at 11 samples, so the target is capped: from 2 taken it waits for
    // 5, but from 9 it waits for 11, as 12 would never come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(MonitorSignal::PosCmd) >= std::min(taken + 3, 11); }, 10000));
    EXPECT_TRUE(m_dlg->Monitor().Monitoring());
    // 48000 fits in 16 bits, so a pair joined with a wrong non-zero high word would give at least
    // 65536 or a negative number and fall outside this range.
    for (int32_t p : Buffer(MonitorSignal::PosCmd)) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 48000);
    }
}

// Calls the tick by hand, so neither the timer nor a worker thread can change the queue between
// the call and the count.
TEST_F(MonitorWindowTest, TicksQueueTheChannelsRegistersOnlyWhileTheBusIsFree)
{
    OpenWindow();  // no port: no worker empties the table
    Select(kCn1Signal, static_cast<int>(MonitorSignal::PosCmd));
    Select(kCn2Signal, static_cast<int>(MonitorSignal::RealVel));
    Select(kCn3Signal, static_cast<int>(MonitorSignal::RealVel));
    m_link->State().SetBusFree(0);
    // The tick is dropped and not put off: the count stays 0, and the later tick queues its own
    // three registers and no more.
    m_dlg->Monitor().OnMonitorTick();
    EXPECT_EQ(m_link->Scheduler().PendingCount(), 0) << "a busy bus loses the tick";
    m_link->State().SetBusFree(1);
    m_dlg->Monitor().OnMonitorTick();
    // Pos Cmd takes two registers and Real Vel one; the second channel on Real Vel adds none.
    EXPECT_EQ(m_link->Scheduler().PendingCount(), 3) << "133, 134 and 145 once";
    Select(kCn1Signal, 0);
    Select(kCn2Signal, 0);
    Select(kCn3Signal, 0);
    EXPECT_EQ(Curve().Data().m_nActiveChannels, 0);
}

// Checks how the combos reach the plot. The points are the window divided by the period, rounded
// down, plus one for the sample at time 0; a division is a twentieth of the window.
TEST_F(MonitorWindowTest, ChannelAndTimeSettings)
{
    OpenWindow();
    // The defaults are a 1 s window and a 100 ms period: 1000 / 20 = 50 ms a division and 1000 /
    // 100 + 1 = 11 points.
    EXPECT_EQ(Curve().Data().m_nMsPerDivision, 50);
    EXPECT_EQ(Curve().Data().m_nPoints, 11);
    EXPECT_EQ(Curve().Data().m_nSamplePeriodMs, 100);
    EXPECT_GT(Curve().Data().m_rcClient.Width(), 800) << "the stored rectangle is the laid-out control's";
    Select(kCn3Signal, static_cast<int>(MonitorSignal::VelError));
    EXPECT_EQ(Curve().Data().m_nSignal[2], 6);
    // The scale mode comes with the signal, so choosing another signal on the same channel has to
    // replace it, as the next selection shows.
    EXPECT_EQ(Curve().Data().m_nScaleMode[2], static_cast<int>(ScaleMode::Symmetric));
    EXPECT_EQ(Curve().m_strLabel[2], "Vel Error");
    Select(kCn3Signal, static_cast<int>(MonitorSignal::TestData1));
    EXPECT_EQ(Curve().Data().m_nScaleMode[2], static_cast<int>(ScaleMode::Span));
    // Changing the signal of a channel already in use does not count that channel twice.
    EXPECT_EQ(Curve().Data().m_nActiveChannels, 1);

    Select(kMonitorTime, 1);  // 1.5 s
    Select(kSampleTime, 4);   // 400 ms
    EXPECT_EQ(m_dlg->Monitor().WindowMs(), 1500);
    EXPECT_EQ(m_dlg->Monitor().SamplePeriodMs(), 400);
    // 1500 / 400 is 3 in whole numbers, plus one makes 4 points, at 0, 400, 800 and 1200 ms. A
    // division is 1500 / 20 = 75 ms.
    EXPECT_EQ(m_dlg->Monitor().Points(), 4);
    EXPECT_EQ(Curve().Data().m_nPoints, 4);
    EXPECT_EQ(Curve().Data().m_nMsPerDivision, 75);
    EXPECT_EQ(Curve().Data().m_nSamplePeriodMs, 400) << "the plot places each sample at its own time";
    // Position 5 is the 10 s window: 10000 / 100 + 1 = 101 points and 10000 / 20 = 500 ms a
    // division.
    Select(kMonitorTime, 5);
    Select(kSampleTime, 0);
    EXPECT_EQ(Curve().Data().m_nPoints, 101);
    EXPECT_EQ(Curve().Data().m_nSamplePeriodMs, 100);
    EXPECT_EQ(Curve().Data().m_nMsPerDivision, 500);
    EXPECT_FALSE(m_dlg->HasTimer(CServoMainDlg::kMonitorTimer)) << "not monitoring: no timer";
}

// Starts at the default 100 ms and changes to 500 ms while the timer runs. The test signal counts
// the drive's milliseconds, so the steps between samples show the period really in use, not just
// the one stored.
TEST_F(MonitorWindowTest, SamplePeriodChangeRestartsTheRunningTimer)
{
    OpenConnected();
    Click(kMonitor);
    ASSERT_TRUE(m_dlg->HasTimer(CServoMainDlg::kMonitorTimer));
    Select(kCn1Signal, static_cast<int>(MonitorSignal::TestData1));  // a millisecond counter
    Select(kMonitorTime, 5);                                         // 10 s: N = 21 at 500 ms
    Select(kSampleTime, 5);                                          // 500 ms
    EXPECT_TRUE(m_dlg->HasTimer(CServoMainDlg::kMonitorTimer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(MonitorSignal::TestData1) >= 4; }, 10000));
    Click(kMonitor);
    const std::vector<int32_t> ms = Buffer(MonitorSignal::TestData1);
    // The drive's clock between samples is the period, give or take a tick's jitter.
    for (size_t i = 1; i < ms.size(); ++i) {
        // The counter wraps at 32768, and adding that before the remainder keeps the step
        // positive: from 32700 to 432 is 432 - 32700 + 32768 = 500.
        const int32_t step = (ms[i] - ms[i - 1] + 32768) % 32768;
        // The bounds leave 150 ms below and 200 ms above the 500 ms period, and still reject steps
        // of the former 100 ms.
        EXPECT_GT(step, 350) << i;
        EXPECT_LT(step, 700) << i;
    }
}

// The colour buttons react only while the link is up, and look so: disabled
// without a link (their patch without its plain colour), enabled with it.
TEST_F(MonitorWindowTest, ColourButtonsLookDisabledWhileTheyDoNotReact)
{
    // Shared with the handler, which keeps its own reference, so the counter lives as long as the
    // handler does.
    auto dialogs = std::make_shared<int>(0);
    SetColorDialogHandler([dialogs](COLORREF, COLORREF&) {
        ++*dialogs;
        return IDCANCEL;
    });
    // Grabs the swatch as it is painted and compares its middle pixel with the channel's colour. A
    // COLORREF holds red in its lowest byte, so it is taken apart and put together again as a
    // QRgb.
    auto showsPlainColour = [&](int c) {
        const QImage image = m_dlg->Monitor().Swatch(c)->grab().toImage();
        const COLORREF cr = m_dlg->Monitor().ChannelColor(c);
        return image.pixel(image.width() / 2, image.height() / 2) == qRgb(GetRValue(cr), GetGValue(cr), GetBValue(cr));
    };
    OpenWindow();
    for (int c = 0; c < 4; ++c) {
        EXPECT_FALSE(m_dlg->Monitor().Swatch(c)->isEnabled()) << "no link yet, channel " << c;
        EXPECT_FALSE(showsPlainColour(c)) << "channel " << c;
        QTest::mouseClick(m_dlg->Monitor().Swatch(c), Qt::LeftButton);
    }
    EXPECT_EQ(*dialogs, 0) << "a click without a link opens nothing";
    // Switches the controls directly, without a drive, so the case depends on this call alone.
    m_dlg->EnableLinkControls(true);
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(m_dlg->Monitor().Swatch(c)->isEnabled());
        EXPECT_TRUE(showsPlainColour(c)) << "channel " << c;
        QTest::mouseClick(m_dlg->Monitor().Swatch(c), Qt::LeftButton);
    }
    // One dialog for each of the four swatches. The handler answers IDCANCEL, so the colours
    // compared before and after stay the same.
    EXPECT_EQ(*dialogs, 4);
    m_dlg->EnableLinkControls(false);
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE(showsPlainColour(c)) << "link lost, channel " << c;
    SetColorDialogHandler({});
}

// A channel's colour is held by the monitor, its swatch and the plot. The case compares the three
// at the start, after an accepted choice and after a cancelled one.
TEST_F(MonitorWindowTest, ColourPickKeepsTheThreeCopiesEqual)
{
    OpenWindow();
    // Written as 0xBBGGRR: yellow, green, white and red for channels 1 to 4.
    const COLORREF initial[4] = {0xFFFF, 0xFF00, 0xFFFFFF, 0xFF};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(m_dlg->Monitor().ChannelColor(c), initial[c]);
        EXPECT_EQ(m_dlg->Monitor().Swatch(c)->m_crColor, initial[c]);
        EXPECT_EQ(Curve().Data().m_crColor[c], initial[c]);
    }
    std::vector<COLORREF> offered;
    SetColorDialogHandler([&](COLORREF start, COLORREF& chosen) {
        offered.push_back(start);
        chosen = 0x123456;
        return IDOK;
    });
    m_dlg->EnableLinkControls(true);
    Click(kCn3Color);
    // The dialog starts from the channel's present colour, here white, and is asked exactly once.
    ASSERT_EQ(offered, std::vector<COLORREF>{0xFFFFFF});
    EXPECT_EQ(m_dlg->Monitor().ChannelColor(2), 0x123456u);
    EXPECT_EQ(m_dlg->Monitor().Swatch(2)->m_crColor, 0x123456u);
    EXPECT_EQ(Curve().Data().m_crColor[2], 0x123456u);
    // 0x123456 has red 0x56, green 0x34 and blue 0x12, so the painted pixel shows whether the byte
    // order was kept.
    EXPECT_EQ(m_dlg->Monitor().Swatch(2)->grab().toImage().pixel(10, 8), qRgb(0x56, 0x34, 0x12));

    // Cancel changes nothing.
    SetColorDialogHandler([&](COLORREF start, COLORREF& chosen) {
        offered.push_back(start);
        // The handler fills in a colour although it cancels, so the case fails if the result is
        // used without looking at the return value.
        chosen = 0x654321;
        return IDCANCEL;
    });
    Click(kCn1Color);
    EXPECT_EQ(offered.back(), 0xFFFFu);
    EXPECT_EQ(m_dlg->Monitor().ChannelColor(0), 0xFFFFu);
    EXPECT_EQ(m_dlg->Monitor().Swatch(0)->m_crColor, 0xFFFFu);
    EXPECT_EQ(Curve().Data().m_crColor[0], 0xFFFFu);
}

// Two steps up from 1 give 3. Six steps down would then reach -3, so ending at 1 shows the lower
// limit.
TEST_F(MonitorWindowTest, WidthFollowsItsUpDownControl)
{
    OpenWindow();
    for (int c = 0; c < 4; ++c) {
        auto* spin = qobject_cast<CSpinButtonCtrl*>(m_dlg->GetDlgItem(kWidthSpins[static_cast<size_t>(c)]));
        EXPECT_EQ(Curve().Data().m_nPenWidth[c], 1);
        spin->Step(+1);
        spin->Step(+1);
        EXPECT_EQ(Curve().Data().m_nPenWidth[c], 3) << "channel " << c;
        for (int i = 0; i < 6; ++i)
            spin->Step(-1);
        EXPECT_EQ(Curve().Data().m_nPenWidth[c], 1);
    }
}

TEST_F(MonitorWindowTest, ArrowKeysInTheWidthBoxStepTheWidthFromOneToFive)
{
    OpenWindow();
    for (int c = 0; c < 4; ++c) {
        QWidget* edit = m_dlg->GetDlgItem(kWidthEdits[static_cast<size_t>(c)]);
        // Six steps up from 1 would reach 7, so a width of 5 shows the upper limit.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(edit, Qt::Key_Up);
        EXPECT_EQ(Curve().Data().m_nPenWidth[c], 5) << "channel " << c;
        QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_EQ(Curve().Data().m_nPenWidth[c], 4);
        // The same key sent to the arrows instead of the box: 4 becomes 3.
        QTest::keyClick(m_dlg->GetDlgItem(kWidthSpins[static_cast<size_t>(c)]), Qt::Key_Down);
        EXPECT_EQ(Curve().Data().m_nPenWidth[c], 3) << "the arrows focused take the keys too";
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_EQ(Curve().Data().m_nPenWidth[c], 1);
        EXPECT_EQ(qobject_cast<QLineEdit*>(edit)->text(), "1");
    }
}

// Counts the events of one kind a widget gets.
class EventCounter : public QObject {
public:
    // Counts from here until the destructor. The widget is held as a plain pointer and has to
    // outlive the counter, which holds for counters local to a case, as the window closes in
    // TearDown.
    EventCounter(QWidget* w, QEvent::Type type) : m_widget(w), m_type(type) { w->installEventFilter(this); }
    ~EventCounter() override { m_widget->removeEventFilter(this); }
    int count = 0;

protected:
    // Returns false so that the widget still handles the event; the counter only watches.
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == m_type ? 1 : 0;
        return false;
    }

private:
    QWidget* m_widget;
    QEvent::Type m_type;
};

// Four channels on four signals (six registers a tick): the plot paints once
// a tick, after the tick's last answer; the statistics boxes change their
// text without laying the window out again or repainting their group box.
// A new window or period shows on the plot at once, with no sample or other
// repaint to bring it: the plot paints before control returns to the loop.
TEST_F(MonitorWindowTest, TimeSettingsRepaintThePlotAtOnce)
{
    OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    // Handles the events left over from opening the window, so that its first paints are not
    // counted below.
    QCoreApplication::processEvents();
    const struct {
        int combo, position;
        const char* what;
    } changes[] = {{kMonitorTime, 4, "Monitor: 5s"}, {kSampleTime, 2, "Sample: 200ms"}, {kMonitorTime, 0, "1s"}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        // A new counter for each change, so every turn expects exactly one paint.
        EventCounter paints(m_dlg->GetDlgItem(kCurve), QEvent::Paint);
        Select(change.combo, change.position);
        // No event has been processed since the selection. A repaint merely scheduled with
        // update() would still be waiting and the count would be 0.
        EXPECT_EQ(paints.count, 1) << "painted before the next event";
    }
    // The last change went back to the 1 s window: 1000 / 20 = 50.
    EXPECT_EQ(Curve().Data().m_nMsPerDivision, 50);
}

TEST_F(MonitorWindowTest, ATickPaintsThePlotOnceAndTheStatisticsMoveNothingElse)
{
    OpenConnected();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    const MonitorSignal shown[4] = {MonitorSignal::PosCmd, MonitorSignal::RealPos, MonitorSignal::RealVel,
                                    MonitorSignal::PosError};
    for (int c = 0; c < 4; ++c)
        Select(kSignalCombos[static_cast<size_t>(c)], static_cast<int>(shown[c]));
    long ticks = 0;
    // Counts ticks by the one register that is read once in each, then passes the address on to
    // OnMonitorSample so that the samples still reach the buffers and the plot.
    m_dlg->ReceiveHandler().SetMonitorHook([&](int address) {
        ticks += address == kRegRealVel ? 1 : 0;  // one answer a tick
        m_dlg->Monitor().OnMonitorSample(address);
    });
    QWidget* box = m_dlg->GetDlgItem(kCn1Max);
    QWidget* group = box->parentWidget();
    const QRect boxGeometry = box->geometry();
    Click(kMonitor);
    // The first ticks fill boxes that were empty and draw the first curves; the counters start
    // after that, on a window already in its steady state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 10000));
    QTest::qWait(50);

    EventCounter plotPaints(m_dlg->GetDlgItem(kCurve), QEvent::Paint);
    EventCounter groupPaints(group, QEvent::Paint);
    // Some box of the twelve shows a new value in ten ticks (a single one may
    // keep its value that long, as a maximum does while the motor dwells).
    std::vector<std::unique_ptr<EventCounter>> boxPaints;
    // Three lists of four ids, one counter for each of the twelve boxes; they are held by pointer
    // because a QObject cannot be copied or moved.
    for (const auto* ids : {&kMaxFields, &kMinFields, &kAverageFields})
        for (int id : *ids)
            boxPaints.push_back(std::make_unique<EventCounter>(m_dlg->GetDlgItem(id), QEvent::Paint));
    auto paintedBoxes = [&] {
        int n = 0;
        for (const auto& c : boxPaints)
            n += c->count;
        return n;
    };
    // Qt sends a LayoutRequest when a child's size hint or visibility changes, so none may come
    // from a mere change of text.
    EventCounter windowLayouts(m_dlg.get(), QEvent::LayoutRequest);
    EventCounter groupLayouts(group, QEvent::LayoutRequest);
    const long ticksBefore = ticks;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= ticksBefore + 10; }, 10000));
    QTest::qWait(50);  // the last tick's answers are in
    const long tickCount = ticks - ticksBefore;
    // For 10 ticks this accepts 5 to 11 paints. The one extra allows for a tick that straddles the
    // start or end of the count, while a paint for each channel would give about 40.
    EXPECT_GE(plotPaints.count, tickCount / 2) << "a loaded machine may fold two ticks' updates into one paint";
    EXPECT_LE(plotPaints.count, tickCount + 1) << "four channels, one paint a tick";
    EXPECT_GT(paintedBoxes(), 0) << "the boxes show their new values";
    EXPECT_EQ(groupPaints.count, 0);
    EXPECT_EQ(windowLayouts.count, 0);
    EXPECT_EQ(groupLayouts.count, 0);
    EXPECT_EQ(box->geometry(), boxGeometry);
    Click(kMonitor);
    // Answers to the last tick may still be under way after the stop; the boxes and the plot are
    // compared once they have landed.
    QTest::qWait(150);
    EXPECT_EQ(Text(kCn3Max), QString::number(Curve().Data().m_nMax[2])) << "the rows show the last samples";
    EXPECT_EQ(Text(kCn4Min), QString::number(Curve().Data().m_nMin[3]));
}

// The plot's own menu: its samples as CSV and its picture as PNG, then the
// window's items with About last; the files through the file dialog's hook.
TEST_F(MonitorWindowTest, PlotMenuSavesTheCurvesAsCsvAndThePictureAsPng)
{
    OpenConnected();
    Select(kCn1Signal, static_cast<int>(MonitorSignal::TestData2));
    Click(kMonitor);
    // At least four samples, since the check of the CSV reads the first two and stops the case if
    // the lines are too few.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(MonitorSignal::TestData2) >= 4; }, 10000));
    Click(kMonitor);
    QTest::qWait(150);

    QStringList items;
    // Has to be set up before the event is sent: Done() is checked straight after sendEvent with
    // no wait, so the menu is listed and closed while that call is still running.
    guitest::ActWhen whenShown([&] { return m_dlg->Monitor().CurveMenu() != nullptr; },
                               [&] {
                                   for (QAction* a : m_dlg->Monitor().CurveMenu()->actions())
                                       items << (a->isSeparator() ? QString("-") : a->text());
                                   m_dlg->Monitor().CurveMenu()->close();
                               });
    QWidget* plot = m_dlg->GetDlgItem(kCurve);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(30, 30), plot->mapToGlobal(QPoint(30, 30)));
    QApplication::sendEvent(plot, &click);
    ASSERT_TRUE(whenShown.Done());
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items[0], "Save curves as CSV...");
    EXPECT_EQ(items[1], "Save plot as PNG...");
    EXPECT_EQ(items[2], "-");
    EXPECT_TRUE(items.back().startsWith(QString::fromUtf8("关于"))) << items.back().toStdString();

    const testsupport::ScratchDir scratch("ardel-curves");
    ASSERT_TRUE(scratch.Made());
    const std::string dir = scratch.Path();
    std::string asked;
    // The former handler is kept and put back at the end, because the file dialog handler is not
    // reset in TearDown.
    const FileDialogHandler previous = SetFileDialogHandler(
        [&](FileDialogMode mode, const std::string& caption, const std::string&, const std::string& suggested) {
            asked = caption;
            EXPECT_EQ(mode, FileDialogMode::Save);
            // Keeps the suggested name, so opening curves.csv and plot.png below also checks the
            // names the window offers.
            return dir + "/" + suggested;
        });
    ASSERT_TRUE(m_dlg->Monitor().SaveCurvesCsv());
    EXPECT_EQ(asked, "Save curves as CSV");
    QFile csv(QString::fromStdString(dir + "/curves.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // One header line and one line for each sample; the empty part after the last line break is
    // skipped.
    ASSERT_EQ(lines.size(), 1 + Curve().Data().m_nCount[0]);
    EXPECT_EQ(lines[0], "time_ms,CN1 Test data2");
    EXPECT_EQ(lines[1], "0," + QString::number(Curve().Data().m_aSamples[0][0]));
    // Times count from the oldest sample in steps of the period, so the second sample stands at
    // 100 ms.
    EXPECT_EQ(lines[2], "100," + QString::number(Curve().Data().m_aSamples[0][1]));

    ASSERT_TRUE(m_dlg->Monitor().SavePlotPng());
    QImage png(QString::fromStdString(dir + "/plot.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.width(), Curve().Data().m_rcClient.right - Curve().Data().m_rcClient.left);
    SetFileDialogHandler([](FileDialogMode, const std::string&, const std::string&, const std::string&) {
        return std::string();  // cancelled: nothing saved
    });
    EXPECT_FALSE(m_dlg->Monitor().SaveCurvesCsv());
    SetFileDialogHandler(previous);
}

// On a full disk or past a file size limit the curves are not saved, however
// much of the new file went: the box says so and why, the file saved before
// stays as it was, and no temporary file is left beside it.
TEST_F(MonitorWindowTest, CurvesThatCannotBeWrittenLeaveTheEarlierFile)
{
    OpenWindow();
    char tmpl[] = "/tmp/ardel-curves-XXXXXX";
    // mkdtemp writes the name it made over the X characters, which is why the template is a
    // writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string path = dir + "/curves.csv";
    const FileDialogHandler previous = SetFileDialogHandler(
        [&](FileDialogMode, const std::string&, const std::string&, const std::string&) { return path; });
    // With a limit of 0 not a single byte can be written; with 4 the write starts and then fails,
    // leaving a partial file to be dealt with.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{4}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        std::ofstream(path) << "an earlier save\n";
        const guitest::LimitedSave save =
            guitest::UnderFileSizeLimit(limit, [&] { return m_dlg->Monitor().SaveCurvesCsv(); });
        // Separates a save that was never tried from one that was tried and failed; only the
        // second says anything about the message.
        ASSERT_TRUE(save.ran);
        EXPECT_FALSE(save.succeeded);
        // EFBIG is the error for a write past the file size limit, and its text has to reach the
        // user together with the path.
        EXPECT_EQ(save.boxes, "Cannot write " + path + ".\n" + std::strerror(EFBIG) + "\n");
        std::ifstream in(path);
        std::stringstream kept;
        kept << in.rdbuf();
        EXPECT_EQ(kept.str(), "an earlier save\n");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // Listing the directory shows a leftover temporary file under whatever name it was given.
        EXPECT_EQ(names, std::vector<std::string>{"curves.csv"});
    }
    SetFileDialogHandler(previous);
    std::filesystem::remove_all(dir);
}

}  // namespace
