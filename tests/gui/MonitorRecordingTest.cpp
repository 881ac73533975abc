// "Record to CSV..." on the main window against the simulated drive: the
// plot's menu offers it while monitoring runs, every tick of a recording
// lands in the file until "Stop Monitor", and the end is told in "Msg Log:".
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "monitor/CurveCtrl.h"
#include "platform/core/FileDialog.h"
#include "platform/qt/QtMessageSink.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include "GuiTestSupport.h"
#include "SimWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace MainIds;

namespace {

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class MonitorRecordingTest : public ::testing::Test, protected guitest::SimWindow {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
    void SetUp() override
    {
        char tmpl[] = "/tmp/ardel-recording-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_previous = SetFileDialogHandler(
            [this](FileDialogMode mode, const std::string& caption, const std::string&, const std::string& suggested) {
                EXPECT_EQ(mode, FileDialogMode::Save);
                m_asked.push_back(caption + " / " + suggested);
                return m_dir + "/" + suggested;
            });
    }
    void TearDown() override
    {
        SetFileDialogHandler(m_previous);
        CloseWindow();
        std::filesystem::remove_all(m_dir);
    }

    void Select(int comboId, MonitorSignal s)
    {
        qobject_cast<QComboBox*>(m_dlg->GetDlgItem(comboId))->setCurrentIndex(static_cast<int>(s));
    }
    void Click(int id) { QTest::mouseClick(qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(id)), Qt::LeftButton); }

    // Opens the plot's menu; with `choose`, triggers "Record to CSV...". Returns whether the item was enabled.
    bool RecordItem(bool choose) { return PlotMenuItem("Record to CSV...", choose); }

    std::string m_dir;
    std::vector<std::string> m_asked;
    FileDialogHandler m_previous;
};

TEST_F(MonitorRecordingTest, ThreeSecondsAtOneHundredMillisecondsAreThirtyRows)
{
    OpenConnected();
    Select(kCn1Signal, MonitorSignal::RealPos);
    Select(kCn2Signal, MonitorSignal::RealVel);
    EXPECT_FALSE(RecordItem(false)) << "only a running monitor is recorded";

    Click(kMonitor);
    ASSERT_TRUE(m_dlg->Monitor().Monitoring());
    ASSERT_TRUE(RecordItem(true));
    EXPECT_EQ(m_asked, std::vector<std::string>{"Record to CSV / monitor.csv"});
    const std::string file = m_dir + "/monitor.csv";
    EXPECT_EQ(m_dlg->GetDlgItemText(kMsgLog).toStdString(), "Recording to " + file + " until Stop Monitor");
    EXPECT_FALSE(RecordItem(false)) << "one recording at a time";

    QElapsedTimer clock;
    clock.start();
    // Rows appear while it runs, not only at the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lines(file).size() >= 6; }, 2000));
    QTest::qWait(static_cast<int>(3000 - clock.elapsed()));
    Click(kMonitor);
    EXPECT_FALSE(m_dlg->Monitor().Monitoring());
    const std::vector<std::string> lines = Lines(file);
    QTest::qWait(300);
    EXPECT_EQ(Lines(file), lines) << "nothing is written after Stop Monitor";

    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "time,time_ms,CN1 Real Pos,CN2 Real Vel");
    const size_t rows = lines.size() - 1;
    // A loaded machine can lose a tick (the line still busy from the last):
    // it is reported, and every tick is a row or counted as lost.
    const std::string log = m_dlg->GetDlgItemText(kMsgLog).toStdString();
    const std::string recorded = "Recorded " + std::to_string(rows) + " rows to " + file;
    ASSERT_EQ(log.rfind(recorded, 0), 0u) << log;
    long long lost = 0, ticks = static_cast<long long>(rows);
    if (log.size() > recorded.size()) {
        ASSERT_EQ(std::sscanf(log.c_str() + recorded.size(),
                              "; the line could not keep 100 ms: lost %lld of %lld ticks", &lost, &ticks),
                  2)
            << log;
        EXPECT_EQ(ticks, static_cast<long long>(rows) + lost) << log;
    }
    EXPECT_GE(ticks, 29) << log;
    EXPECT_LE(ticks, 31) << log;
    EXPECT_LE(lost, 2) << log;
    const QRegularExpression row(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d,(\\d+),(-?\\d+),(-?\\d+)$"));
    // The last tick's answers may still be on their way when Stop Monitor is
    // pressed: its row keeps what came, the rest empty.
    const QRegularExpression lastRow(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d,(\\d+),(-?\\d*),(-?\\d*)$"));
    long long previousMs = -1;
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto match = (i + 1 < lines.size() ? row : lastRow).match(QString::fromStdString(lines[i]));
        ASSERT_TRUE(match.hasMatch()) << i << ": " << lines[i];
        const long long ms = match.captured(1).toLongLong();
        EXPECT_GT(ms, previousMs) << "rows in time order";
        previousMs = ms;
    }
    EXPECT_LE(previousMs, 3100);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(MonitorRecordingTest, ALineThatCannotKeepThePeriodIsReported)
{
    // Three registers a tick, each answered 60 ms late (within the time-out):
    // a tick takes 180 ms, so a 100 ms tick finds the line busy every other time.
    OpenConnected();
    Select(kCn1Signal, MonitorSignal::RealPos);
    Select(kCn2Signal, MonitorSignal::RealVel);
    m_server->Faults().delayMs = 60;
    Click(kMonitor);
    ASSERT_TRUE(RecordItem(true));
    QTest::qWait(2000);
    Click(kMonitor);
    const QString log = m_dlg->GetDlgItemText(kMsgLog);
    const QRegularExpression report(QStringLiteral(
        "^Recorded (\\d+) rows to .*monitor\\.csv; the line could not keep 100 ms: lost (\\d+) of (\\d+) ticks, "
        "(\\d+\\.\\d+) rows/s instead of 10\\.0+$"));
    const auto match = report.match(log);
    ASSERT_TRUE(match.hasMatch()) << log.toStdString();
    const int rows = match.captured(1).toInt();
    EXPECT_EQ(static_cast<size_t>(rows), Lines(m_dir + "/monitor.csv").size() - 1);
    EXPECT_GT(match.captured(2).toInt(), 0);
    EXPECT_EQ(match.captured(3).toInt(), rows + match.captured(2).toInt());
    EXPECT_LT(match.captured(4).toDouble(), 10.0);
    m_server->Faults().delayMs = 0;
}

TEST_F(MonitorRecordingTest, ASlowLineLosesTicksButNeverTearsARow)
{
    // Answers late by up to about a tick period (within the answer time-out,
    // so that no request is repeated): the next tick fires while this
    // tick's reads are still going out one by one, with the line free for a
    // moment between them. Such a tick is lost; it never closes the row with
    // the cells of the reads still to come left empty. The signals are
    // one-register ones, so no sample can be left out as a torn pair: every
    // cell of every row but the last (Stop Monitor may come before its
    // answers) holds a value.
    struct Case {
        const char* name;
        int delayMs;
    };
    const Case cases[] = {
        {"every answer 30 ms late", 30},
        {"every answer 55 ms late", 55},
        {"every answer 85 ms late", 85},
    };
    OpenConnected();
    Select(kCn1Signal, MonitorSignal::RealVel);
    Select(kCn2Signal, MonitorSignal::PosError);
    Select(kCn3Signal, MonitorSignal::VelCmd);
    Select(kCn4Signal, MonitorSignal::VelError);
    const std::string file = m_dir + "/monitor.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server->Faults().delayMs = c.delayMs;
        Click(kMonitor);
        ASSERT_TRUE(m_dlg->Monitor().Monitoring());
        ASSERT_TRUE(RecordItem(true));
        QTest::qWait(2500);
        Click(kMonitor);
        ASSERT_FALSE(m_dlg->Monitor().Monitoring());
        m_server->Faults().delayMs = 0;

        const std::vector<std::string> lines = Lines(file);
        ASSERT_GE(lines.size(), 3u) << "a header and rows";
        EXPECT_EQ(lines[0], "time,time_ms,CN1 Real Vel,CN2 Pos Error,CN3 Vel Cmd,CN4 Vel Error");
        const QRegularExpression whole(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d,\\d+(,-?\\d+){4}$"));
        int torn = 0;
        for (size_t i = 1; i + 1 < lines.size(); ++i) {
            if (!whole.match(QString::fromStdString(lines[i])).hasMatch()) {
                ++torn;
                ADD_FAILURE() << "row " << i << " of " << lines.size() - 1 << " has an empty cell: " << lines[i];
            }
            if (torn >= 5)
                break;
        }
        // Every tick is still a row or a lost tick, and the slow line is said.
        const QString log = m_dlg->GetDlgItemText(kMsgLog);
        const auto match =
            QRegularExpression(QStringLiteral("^Recorded (\\d+) rows to .*: lost (\\d+) of (\\d+) ticks")).match(log);
        ASSERT_TRUE(match.hasMatch()) << log.toStdString();
        EXPECT_EQ(static_cast<size_t>(match.captured(1).toInt()), lines.size() - 1) << log.toStdString();
        EXPECT_GT(match.captured(2).toInt(), 0) << log.toStdString();
        EXPECT_EQ(m_dlg->Monitor().TornPairs(), 0);
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The ticks driven by hand, with no port (the line is free throughout): the
// answers of one tick come in two parts, and a tick fires between them.
TEST_F(MonitorRecordingTest, ATickBetweenTheAnswersOfTheLastIsLostAndClosesNoRow)
{
    OpenWindow();
    m_link->State().SetLinkFlag(1);
    Select(kCn1Signal, MonitorSignal::RealVel);
    Select(kCn2Signal, MonitorSignal::PosError);
    Select(kCn3Signal, MonitorSignal::VelCmd);
    Select(kCn4Signal, MonitorSignal::VelError);
    m_dlg->Monitor().ToggleMonitor();
    ASSERT_TRUE(m_dlg->Monitor().Monitoring());
    m_dlg->KillTimer(CMonitorPanel::kTimer);
    ASSERT_TRUE(RecordItem(true));
    CMonitorPanel& monitor = m_dlg->Monitor();
    const int early[] = {kRegRealVel, kRegPosError};
    const int late[] = {kRegVelCmd, kRegVelError};
    const int ticks = 3;
    for (int t = 0; t < ticks; ++t) {
        monitor.OnMonitorTick();
        for (int a : early)
            monitor.OnMonitorSample(a);
        monitor.OnMonitorTick();  // the line free between two reads of the tick
        for (int a : late)
            monitor.OnMonitorSample(a);
    }
    monitor.ToggleMonitor();
    const std::vector<std::string> lines = Lines(m_dir + "/monitor.csv");
    ASSERT_EQ(lines.size(), 1u + ticks);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral(",\\d+,0,0,0,0$")).match(QString::fromStdString(lines[i])).hasMatch())
            << i << ": " << lines[i];
    const std::string log = m_dlg->GetDlgItemText(kMsgLog).toStdString();
    EXPECT_NE(log.find(": lost 3 of 6 ticks"), std::string::npos) << log;
}

}  // namespace
