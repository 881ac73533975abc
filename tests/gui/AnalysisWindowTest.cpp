// The analysis view on a history whose samples are known: the cursors snap
// to samples and read their values, the readings and step figures between
// them, zoom and pan of the time axis, the range as CSV and the view as PNG;
// and, on the main window against the simulated drive, "Analyze..." in the
// plot's menu with the history that monitoring keeps.
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "monitor/AnalysisWindow.h"
#include "monitor/CurveCtrl.h"
#include "platform/core/FileDialog.h"
#include "platform/qt/QtMessageSink.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"
#include "support/ScratchDir.h"

#include "GuiTestSupport.h"
#include "SimWindow.h"
#include "UnderFileSizeLimit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QStyle>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace MainIds;

namespace {

constexpr int kVelCmd = static_cast<int>(MonitorSignal::VelCmd);
constexpr int kRealVel = static_cast<int>(MonitorSignal::RealVel);
constexpr int kVelError = static_cast<int>(MonitorSignal::VelError);

class AnalysisWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    void SetUp() override
    {
        // 100 ms ticks, 60 s: Vel Cmd steps from 0 to 1000 at 10 s; Real Vel
        // follows 4 ms later as a first order of 500 ms; Vel Error is their difference.
        for (int i = 0; i < 600; ++i) {
            const int64_t t = 100 * i;
            const int32_t cmd = t >= 10000 ? 1000 : 0;
            const double s = static_cast<double>(t + 4 - 10000);
            const auto vel = static_cast<int32_t>(std::lround(s < 0 ? 0 : 1000 * (1 - std::exp(-s / 500))));
            m_history.Append(kVelCmd, cmd, t);
            m_history.Append(kRealVel, vel, t + 4);
            m_history.Append(kVelError, cmd - vel, t + 7);
        }
        m_channels[0] = {kVelCmd, "Vel Cmd", 0xFFFF, 1};
        m_channels[1] = {kRealVel, "Real Vel", 0xFF00, 2};
        m_channels[3] = {kVelError, "Vel Error", 0xFF, 1};
        m_window = std::make_unique<CAnalysisWindow>(m_history, [this] { return m_channels; });
        m_window->resize(1000, 720);
        m_window->show();
        m_window->Reload();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override { SetFileDialogHandler({}); }

    QString Cell(int row, int column) const { return m_window->Readings()->item(row, column)->text(); }
    QString Step(int row) const { return m_window->StepFiguresTable()->item(row, 0)->text(); }
    CAnalysisPlot& Plot() const { return *m_window->Plot(); }
    QAbstractButton* Button(const QString& text) const
    {
        for (QAbstractButton* b : m_window->findChildren<QAbstractButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    QPoint AtTime(double ms) const
    {
        const int x = static_cast<int>(std::lround(Plot().xAxis->coordToPixel(ms / 1000)));
        return {x, Plot().axisRect()->center().y()};
    }

    CSampleHistory m_history;
    CAnalysisWindow::Channels m_channels{};
    std::unique_ptr<CAnalysisWindow> m_window;
};

TEST_F(AnalysisWindowTest, OpensFittedWithEachChannelOnItsOwnScaleAndColour)
{
    EXPECT_NEAR(Plot().xAxis->range().lower, 0, 1e-9);
    EXPECT_NEAR(Plot().xAxis->range().upper, 59.907, 1e-9);
    ASSERT_EQ(m_window->Readings()->rowCount(), 3);
    EXPECT_EQ(m_window->Readings()->verticalHeaderItem(2)->text(), "CN4 Vel Error");
    EXPECT_EQ(Plot().ChannelGraph(1)->pen().color(), QColor(0, 255, 0));
    EXPECT_EQ(Plot().ChannelGraph(1)->pen().width(), 2);
    EXPECT_EQ(Plot().ChannelGraph(1)->data()->size(), 600);
    EXPECT_FALSE(Plot().ChannelGraph(2)->visible()) << "CN3 shows nothing";
    QCPAxis* vel = Plot().ValueAxis(1);
    QCPAxis* err = Plot().ValueAxis(3);
    ASSERT_TRUE(vel && err);
    EXPECT_NE(vel, Plot().ValueAxis(0));
    EXPECT_EQ(vel->tickLabelColor(), QColor(0, 255, 0));
    EXPECT_LT(vel->range().lower, 0.5);
    EXPECT_GT(vel->range().upper, 999);
    // An error signal's scale is centred on zero, as on the monitor's plot.
    EXPECT_NEAR(err->range().lower, -err->range().upper, 1e-9);
}

// The cursors snap to the nearest sample of any channel and each channel is
// read at its own nearest sample.
TEST_F(AnalysisWindowTest, CursorsReadTheValuesOfTheHistory)
{
    // Samples near 9930: 9900, 9904, 9907 and 10000; near 10605: 10600, 10604, 10607.
    m_window->SetCursors(9930, 10605);
    EXPECT_DOUBLE_EQ(Plot().CursorMs(0), 9907);   // Vel Error's sample of the 9900 tick
    EXPECT_DOUBLE_EQ(Plot().CursorMs(1), 10604);  // Real Vel's of the 10600 tick
    EXPECT_EQ(m_window->CursorTimesText(), QString::fromUtf8("A 9907 ms   B 10604 ms   \u0394t 697 ms"));

    // Vel Cmd, read at 9900 and 10600: 0, then seven samples of 1000.
    EXPECT_EQ(Cell(0, CAnalysisWindow::kAtA), "0");
    EXPECT_EQ(Cell(0, CAnalysisWindow::kAtB), "1000");
    EXPECT_EQ(Cell(0, CAnalysisWindow::kDelta), "1000");
    EXPECT_EQ(Cell(0, CAnalysisWindow::kMin), "0");
    EXPECT_EQ(Cell(0, CAnalysisWindow::kMax), "1000");
    EXPECT_EQ(Cell(0, CAnalysisWindow::kAverage), "875.00");
    // Real Vel at 10604 ms: 1000 (1 - e^-1.208) = 701.
    EXPECT_EQ(Cell(1, CAnalysisWindow::kAtA), "0");
    EXPECT_EQ(Cell(1, CAnalysisWindow::kAtB), "701");
    EXPECT_EQ(Cell(1, CAnalysisWindow::kMax), "701");
    // Vel Error at 10607 ms: 1000 - 701; its largest, at 10007 ms: 1000 - 8.
    EXPECT_EQ(Cell(2, CAnalysisWindow::kAtB), "299");
    EXPECT_EQ(Cell(2, CAnalysisWindow::kDelta), "299");
    EXPECT_EQ(Cell(2, CAnalysisWindow::kMax), "992");
    EXPECT_EQ(Cell(2, CAnalysisWindow::kMin), "0");
}

TEST_F(AnalysisWindowTest, DraggingACursorLineMovesItToTheNearestSample)
{
    m_window->SetCursors(5000, 30000);
    QWidget* plot = m_window->Plot();
    const QPoint from = AtTime(5000);
    const QPoint to = AtTime(20040);
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    // The pixel lands within a sample period of 20040 ms; the cursor sits on a sample.
    const double a = Plot().CursorMs(0);
    EXPECT_NEAR(a, 20040, 100);
    const int offset = static_cast<int>(a) % 100;
    EXPECT_TRUE(a == std::floor(a) && (offset == 0 || offset == 4 || offset == 7)) << a;
    EXPECT_DOUBLE_EQ(Plot().CursorMs(1), 30000) << "B stays";
    EXPECT_EQ(Cell(0, CAnalysisWindow::kAtA), "1000");
    // The view did not pan.
    EXPECT_NEAR(Plot().xAxis->range().lower, 0, 1e-9);

    // A click elsewhere moves the nearer cursor: B.
    QTest::mouseClick(plot, Qt::LeftButton, {}, AtTime(40000));
    EXPECT_NEAR(Plot().CursorMs(1), 40000, 100);
    EXPECT_NEAR(Plot().CursorMs(0), a, 1e-9);
}

TEST_F(AnalysisWindowTest, WheelZoomsTimeOnlyDragPansAndFitShowsAll)
{
    QWidget* plot = m_window->Plot();
    const QCPRange values = Plot().ValueAxis(1)->range();
    const QPoint middle = AtTime(30000);
    QWheelEvent wheel(middle, plot->mapToGlobal(middle), {}, {0, 120 * 3}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    const QCPRange zoomed = Plot().xAxis->range();
    EXPECT_LT(zoomed.size(), 59.907 * 0.8);
    EXPECT_TRUE(zoomed.contains(30.0)) << "zoomed about the pointer";
    EXPECT_EQ(Plot().ValueAxis(1)->range(), values) << "the wheel leaves the value scales";
    // The cursors of the whole range now lie outside; the button brings both in.
    ASSERT_TRUE(Button("Cursors into view"));
    Button("Cursors into view")->click();
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(zoomed.contains(Plot().CursorMs(k) / 1000)) << "cursor " << k;
    EXPECT_LT(Plot().CursorMs(0), Plot().CursorMs(1));

    // Pan: a drag from a point away from both cursors.
    m_window->SetCursors(zoomed.lower * 1000, zoomed.lower * 1000);
    QTest::mousePress(plot, Qt::LeftButton, {}, AtTime(30000));
    const QPoint left = AtTime(30000) - QPoint(100, 0);
    QMouseEvent move(QEvent::MouseMove, left, plot->mapToGlobal(left), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, left);
    EXPECT_GT(Plot().xAxis->range().lower, zoomed.lower);
    EXPECT_NEAR(Plot().xAxis->range().size(), zoomed.size(), 1e-6);

    // Shift and a drag: the rectangle becomes the view.
    const QPoint r0 = AtTime(Plot().xAxis->range().lower * 1000 + 1000), r1 = r0 + QPoint(80, 60);
    const double t0 = Plot().PixelToMs(r0.x()), t1 = Plot().PixelToMs(r1.x());
    const double msPerPixel = Plot().PixelToMs(1) - Plot().PixelToMs(0);
    QTest::mousePress(plot, Qt::LeftButton, Qt::ShiftModifier, r0);
    QMouseEvent drag(QEvent::MouseMove, r1, plot->mapToGlobal(r1), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(plot, &drag);
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::ShiftModifier, r1);
    EXPECT_NEAR(Plot().xAxis->range().lower * 1000, t0, 3 * msPerPixel);
    EXPECT_NEAR(Plot().xAxis->range().upper * 1000, t1, 3 * msPerPixel);
    EXPECT_LT(Plot().ValueAxis(1)->range().size(), values.size()) << "the rectangle zooms the values too";

    ASSERT_TRUE(Button("Fit"));
    Button("Fit")->click();
    EXPECT_NEAR(Plot().xAxis->range().lower, 0, 1e-9);
    EXPECT_NEAR(Plot().xAxis->range().upper, 59.907, 1e-9);
    EXPECT_EQ(Plot().ValueAxis(1)->range(), values);
}

TEST_F(AnalysisWindowTest, StepFiguresOfTheChosenPairBetweenTheCursors)
{
    m_window->SetCursors(9000, 20000);
    ASSERT_EQ(m_window->StepPairs()->count(), 1) << "only Vel Cmd / Real Vel was recorded";
    EXPECT_EQ(m_window->StepPairs()->currentText(), "Vel Cmd / Real Vel");
    EXPECT_EQ(Step(CAnalysisWindow::kStep), "1000 at 10000 ms");
    EXPECT_EQ(Step(CAnalysisWindow::kOvershoot), "0.0 %");
    // 500 ms ln 9 = 1099 ms and 500 ms ln 50 = 1956 ms, to within a sample period.
    EXPECT_NEAR(Step(CAnalysisWindow::kRise).chopped(3).toDouble(), 1099, 100);
    EXPECT_NEAR(Step(CAnalysisWindow::kSettling).chopped(3).toDouble(), 1956, 100);
    EXPECT_FALSE(Step(CAnalysisWindow::kErrorRms).isEmpty());

    m_window->SetCursors(9800, 10900);  // still on its way
    EXPECT_EQ(Step(CAnalysisWindow::kSettling), "not settled");
    m_window->SetCursors(20000, 30000);
    EXPECT_EQ(Step(CAnalysisWindow::kStep), "no step between the cursors");
    EXPECT_EQ(Step(CAnalysisWindow::kErrorRms), "0.00");
}

TEST_F(AnalysisWindowTest, RangeAsCsvAndViewAsPng)
{
    const testsupport::ScratchDir scratch("ardel-analysis");
    ASSERT_TRUE(scratch.Made());
    const std::string dir = scratch.Path();
    SetFileDialogHandler([&](FileDialogMode, const std::string&, const std::string&, const std::string& suggested) {
        return dir + "/" + suggested;
    });
    m_window->SetCursors(10300, 10000);  // B before A: the range is the same
    ASSERT_TRUE(m_window->ExportRangeCsv());
    QFile csv(QString::fromStdString(dir + "/range.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << lines.join("|").toStdString();
    EXPECT_EQ(lines[0], "CN1 time_ms,CN1 Vel Cmd,CN2 time_ms,CN2 Real Vel,CN4 time_ms,CN4 Vel Error");
    // Each channel's samples of the ticks from 10000 to 10300 ms: Vel Cmd's, and
    // Real Vel's and Vel Error's a few milliseconds after them, the ones the
    // table reads at the cursors.
    for (int row = 1; row < 5; ++row) {
        const QStringList cells = lines[row].split(',');
        ASSERT_EQ(cells.size(), 6);
        const int64_t tick = 10000 + 100 * (row - 1);
        EXPECT_EQ(cells[0].toLongLong(), tick);
        EXPECT_EQ(cells[1], "1000");
        EXPECT_EQ(cells[2].toLongLong(), tick + 4);
        EXPECT_EQ(cells[4].toLongLong(), tick + 7);
        EXPECT_EQ(cells[3].toInt() + cells[5].toInt(), 1000) << "error = command - actual";
    }

    ASSERT_TRUE(m_window->SaveViewPng());
    QImage png(QString::fromStdString(dir + "/analysis.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), m_window->Plot()->size());
}

// On a full disk or past a file size limit neither the range nor the view is
// saved, however much of the new file went: the box says so and why, the
// file saved before stays as it was, and no temporary file is left beside it.
TEST_F(AnalysisWindowTest, RangeOrViewThatCannotBeWrittenLeavesTheEarlierFile)
{
    char tmpl[] = "/tmp/ardel-analysis-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    SetFileDialogHandler([&](FileDialogMode, const std::string&, const std::string&, const std::string& suggested) {
        return dir + "/" + suggested;
    });
    m_window->SetCursors(10000, 10300);
    struct Case {
        const char* name;
        bool (CAnalysisWindow::*save)();
        rlim_t limit;
    };
    for (const Case& c : {Case{"range.csv", &CAnalysisWindow::ExportRangeCsv, 0},
                          Case{"range.csv", &CAnalysisWindow::ExportRangeCsv, 40},
                          Case{"analysis.png", &CAnalysisWindow::SaveViewPng, 100}}) {
        SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.limit));
        const std::string path = dir + "/" + c.name;
        std::ofstream(path) << "an earlier save\n";
        const guitest::LimitedSave save =
            guitest::UnderFileSizeLimit(c.limit, [&] { return (m_window.get()->*c.save)(); });
        ASSERT_TRUE(save.ran);
        EXPECT_FALSE(save.succeeded);
        EXPECT_EQ(save.boxes, "Cannot write " + path + ".\n" + std::strerror(EFBIG) + "\n");
        std::ifstream in(path);
        std::stringstream kept;
        kept << in.rdbuf();
        EXPECT_EQ(kept.str(), "an earlier save\n");
        std::filesystem::remove(path);
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a temporary file left beside " << path;
    }
    std::filesystem::remove_all(dir);
}

// With the cursors on a channel's sample, just before or just after one, the
// table's values at A and B, minimum, maximum and average are those of the
// rows the export writes for each channel, though the channels are read a few
// milliseconds apart within each tick.
TEST_F(AnalysisWindowTest, ReadingsAreThoseOfTheExportedRows)
{
    const testsupport::ScratchDir scratch("ardel-analysis");
    ASSERT_TRUE(scratch.Made());
    const std::string dir = scratch.Path();
    SetFileDialogHandler([&](FileDialogMode, const std::string&, const std::string&, const std::string& suggested) {
        return dir + "/" + suggested;
    });
    const std::pair<double, double> placements[] = {{9900, 10600}, {9904, 10604}, {9907, 10607}, {9899, 10603},
                                                    {9906, 10608}, {10605, 9903}, {10007, 10300}};
    for (const auto& [a, b] : placements) {
        m_window->SetCursors(a, b);
        SCOPED_TRACE(m_window->CursorTimesText().toStdString());
        ASSERT_TRUE(m_window->ExportRangeCsv());
        QFile csv(QString::fromStdString(dir + "/range.csv"));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
        const bool forward = Plot().CursorMs(0) <= Plot().CursorMs(1);
        for (int row = 0; row < m_window->Readings()->rowCount(); ++row) {
            std::vector<int> written;
            for (int line = 1; line < lines.size(); ++line) {
                const QString cell = lines[line].split(',')[2 * row + 1];
                if (!cell.isEmpty())
                    written.push_back(cell.toInt());
            }
            ASSERT_FALSE(written.empty()) << "row " << row;
            double sum = 0;
            for (int v : written)
                sum += v;
            EXPECT_EQ(Cell(row, CAnalysisWindow::kAtA).toInt(), forward ? written.front() : written.back())
                << "row " << row;
            EXPECT_EQ(Cell(row, CAnalysisWindow::kAtB).toInt(), forward ? written.back() : written.front())
                << "row " << row;
            EXPECT_EQ(Cell(row, CAnalysisWindow::kMin).toInt(), *std::min_element(written.begin(), written.end()))
                << "row " << row;
            EXPECT_EQ(Cell(row, CAnalysisWindow::kMax).toInt(), *std::max_element(written.begin(), written.end()))
                << "row " << row;
            EXPECT_EQ(Cell(row, CAnalysisWindow::kAverage),
                      QString::number(sum / static_cast<double>(written.size()), 'f', 2))
                << "row " << row;
        }
    }
}

// A motor that turns against its command: the view says so instead of an
// overshoot or a rise time measured on a response that never came.
TEST_F(AnalysisWindowTest, ResponseAgainstTheCommandIsNamed)
{
    CSampleHistory history;
    const int posCmd = static_cast<int>(MonitorSignal::PosCmd), realPos = static_cast<int>(MonitorSignal::RealPos);
    for (int i = 0; i < 100; ++i) {
        const int64_t t = 100 * i;
        const double s = static_cast<double>(t + 3 - 2000);
        history.Append(posCmd, t >= 2000 ? -65535 : 0, t);
        history.Append(realPos, static_cast<int32_t>(std::lround(s < 0 ? 0 : 65535 * (1 - std::exp(-s / 300)))), t + 3);
    }
    CAnalysisWindow::Channels channels{};
    channels[0] = {posCmd, "Pos Cmd", 0xFFFF, 1};
    channels[1] = {realPos, "Real Pos", 0xFF00, 1};
    CAnalysisWindow window(history, [&] { return channels; });
    window.show();
    window.Reload();
    window.SetCursors(1000, 9000);
    ASSERT_EQ(window.StepPairs()->currentText(), "Pos Cmd / Real Pos");
    auto step = [&](int row) { return window.StepFiguresTable()->item(row, 0)->text(); };
    EXPECT_EQ(step(CAnalysisWindow::kStep), "-65535 at 2000 ms");
    EXPECT_EQ(step(CAnalysisWindow::kOvershoot), "the response went the other way");
    EXPECT_EQ(step(CAnalysisWindow::kRise), "");
    EXPECT_EQ(step(CAnalysisWindow::kSettling), "");
    EXPECT_FALSE(step(CAnalysisWindow::kErrorRms).isEmpty());
}

// At a font half as large again (144 dpi) every column of both tables is as
// wide as its header and its cells need: nothing is elided.
TEST_F(AnalysisWindowTest, CellsAreWholeAtALargerFont)
{
    QFont font = m_window->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    m_window->setFont(font);
    m_window->resize(1000, 720);
    m_window->SetCursors(9907, 10604);
    QApplication::processEvents();
    const QFontMetrics metrics(font);
    for (QTableWidget* table : {m_window->Readings(), m_window->StepFiguresTable()}) {
        const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        for (int col = 0; col < table->columnCount(); ++col) {
            if (!table->horizontalHeader()->isHidden()) {
                EXPECT_GE(table->horizontalHeader()->sectionSize(col), table->horizontalHeader()->sectionSizeHint(col))
                    << "header " << col;
            }
            for (int row = 0; row < table->rowCount(); ++row) {
                const QString text = table->item(row, col)->text();
                EXPECT_LE(metrics.horizontalAdvance(text) + 2 * margin, table->columnWidth(col)) << text.toStdString();
            }
        }
        EXPECT_GE(table->viewport()->width(), table->horizontalHeader()->length() - 1) << "all columns in view";
    }
}

TEST_F(AnalysisWindowTest, ClearHistoryEmptiesTheView)
{
    ASSERT_TRUE(Button("Clear history"));
    Button("Clear history")->click();
    EXPECT_TRUE(m_history.Empty());
    EXPECT_EQ(Plot().ChannelGraph(0)->data()->size(), 0);
    EXPECT_EQ(Cell(0, CAnalysisWindow::kAtA), "");
}

// On the main window: monitoring keeps the history with each sample's time;
// "Analyze..." is enabled once it holds samples, also while monitoring; the
// next start clears it.
class AnalyzeMenuTest : public ::testing::Test, protected guitest::SimWindow {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
    void SetUp() override { OpenConnected(); }
    void Select(int comboId, MonitorSignal s)
    {
        qobject_cast<QComboBox*>(m_dlg->GetDlgItem(comboId))->setCurrentIndex(static_cast<int>(s));
    }
    void ToggleMonitor() { qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(kMonitor))->click(); }
    // The plot's menu: the "Analyze..." item's state, and trigger it when asked.
    bool AnalyzeEnabled(bool trigger = false) { return PlotMenuItem("Analyze...", trigger); }
};

TEST_F(AnalyzeMenuTest, MonitoringKeepsTheHistoryAndAnalyzeOpensIt)
{
    Select(kCn1Signal, MonitorSignal::VelCmd);
    Select(kCn2Signal, MonitorSignal::RealVel);
    EXPECT_FALSE(AnalyzeEnabled()) << "no history yet";

    ToggleMonitor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dlg->Monitor().History().Size() >= 20; }, 10000));
    EXPECT_TRUE(AnalyzeEnabled(true)) << "enabled while monitoring";
    ASSERT_NE(m_dlg->Monitor().Analysis(), nullptr);
    EXPECT_TRUE(m_dlg->Monitor().Analysis()->isVisible());
    EXPECT_EQ(m_dlg->Monitor().Analysis()->Readings()->rowCount(), 2);

    // Every sample of both channels, in time order, about one a tick each.
    const CSampleHistory::Series cmd = m_dlg->Monitor().History().SeriesOf(static_cast<int>(MonitorSignal::VelCmd));
    const CSampleHistory::Series vel = m_dlg->Monitor().History().SeriesOf(static_cast<int>(MonitorSignal::RealVel));
    ASSERT_GE(cmd.timeMs.size(), 9u);
    EXPECT_LE(static_cast<int>(cmd.timeMs.size()) - static_cast<int>(vel.timeMs.size()), 1);
    EXPECT_TRUE(std::is_sorted(cmd.timeMs.begin(), cmd.timeMs.end()));
    EXPECT_GE(cmd.timeMs.front(), 0);
    const double spacing =
        static_cast<double>(cmd.timeMs.back() - cmd.timeMs.front()) / static_cast<double>(cmd.timeMs.size() - 1);
    EXPECT_GE(spacing, 95) << "100 ms ticks";
    EXPECT_LE(spacing, 400) << "lost ticks aside";
    ToggleMonitor();
    QTest::qWait(150);
    // The last sample kept is the one the buffers took last.
    const CSampleHistory::Series after = m_dlg->Monitor().History().SeriesOf(static_cast<int>(MonitorSignal::RealVel));
    EXPECT_EQ(
        after.value.back(),
        m_dlg->Monitor().SignalBuffers().Samples(static_cast<int>(
            MonitorSignal::RealVel))[m_dlg->Monitor().SignalBuffers().Count(static_cast<int>(MonitorSignal::RealVel)) -
                                     1]);

    // Stopped: the history stays, and samples read outside monitoring are not kept.
    const size_t kept = m_dlg->Monitor().History().Size();
    qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(kGainUpload))->click();
    QTest::qWait(300);
    EXPECT_EQ(m_dlg->Monitor().History().Size(), kept);
    EXPECT_TRUE(AnalyzeEnabled());

    // The next start clears it and counts time from there.
    ToggleMonitor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dlg->Monitor().History().Size() >= 2; }, 5000));
    EXPECT_LT(m_dlg->Monitor().History().Size(), kept);
    EXPECT_LT(m_dlg->Monitor().History().At(0).timeMs, 300);
    ToggleMonitor();
}

}  // namespace
