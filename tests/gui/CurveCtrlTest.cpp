// The curve plot drawn into an image: frame and plot colours, the 21 time
// lines, labels, scales and curve pixels where the plot arithmetic puts them;
// nothing for "None" channels and no curve before the first update. And the
// colour swatch's patch.
#include "monitor/ColorSwatch.h"
#include "monitor/CurveCtrl.h"
#include "monitor/MonitorSettings.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <functional>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr QRgb kFrame = qRgb(160, 164, 167);
constexpr QRgb kPlot = qRgb(46, 89, 121);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kYellow = qRgb(255, 255, 0);
constexpr QRgb kGreen = qRgb(0, 255, 0);

class CurveCtrlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    void SetUp() override
    {
        m_ctrl.resize(1204, 400);
        m_ctrl.CacheClientRect();
    }
    void Show(int channel, MonitorSignal s, const char* label)
    {
        m_ctrl.Data().SetChannelSignal(channel, static_cast<int>(s));
        m_ctrl.m_strLabel[channel] = QString::fromUtf8(label);
    }
    void Update(int channel, std::vector<int32_t> samples)
    {
        m_ctrl.Data().UpdateChannel(samples.data(), static_cast<int>(samples.size()), m_max, m_min, m_average, channel);
    }
    QImage Draw()
    {
        QImage image;
        m_ctrl.Render(image);
        return image;
    }
    // The plot rectangle of the last picture.
    CurveRect Plot() const { return m_ctrl.Layout().plot; }
    static int CountIn(const QImage& image, const CurveRect& r, QRgb color)
    {
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x)
                n += image.pixel(x, y) == color ? 1 : 0;
        return n;
    }

    // Text is antialiased: its pixels count when they are near the colour.
    static int CountNear(const QImage& image, const CurveRect& r, QRgb color, int tolerance = 70)
    {
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x) {
                const QRgb p = image.pixel(x, y);
                n += std::abs(qRed(p) - qRed(color)) + std::abs(qGreen(p) - qGreen(color)) +
                                 std::abs(qBlue(p) - qBlue(color)) <=
                             tolerance
                         ? 1
                         : 0;
            }
        return n;
    }

    CCurveCtrl m_ctrl;
    int32_t m_max[4] = {}, m_min[4] = {}, m_average[4] = {};
};

TEST_F(CurveCtrlTest, EmptyPlotHasFramePlotAndTwentyOneTimeLines)
{
    const QImage image = Draw();
    ASSERT_EQ(image.size(), QSize(1204, 400));
    const CurveRect p = Plot();
    EXPECT_EQ(p, (CurveRect{20, 20, 1184, 360}));
    // Margins in the frame colour, the plot area in its own.
    EXPECT_EQ(image.pixel(5, 200), kFrame);
    EXPECT_EQ(image.pixel(1195, 200), kFrame);
    EXPECT_EQ(image.pixel(600, 10), kFrame);
    EXPECT_EQ(image.pixel(p.left, p.top - 1), kFrame);
    EXPECT_EQ(image.pixel(600, p.bottom + 6), kFrame) << "below the tick marks";
    for (int i = 0; i < 20; ++i) {
        const int x = curve::TimeGridX(p, i);
        const int next = curve::TimeGridX(p, i + 1);
        EXPECT_EQ(image.pixel(x, p.top + 100), kBlack) << "time line " << i;
        EXPECT_EQ(image.pixel(x, p.bottom + 3), kBlack) << "tick of time line " << i;
        EXPECT_EQ(image.pixel((x + next) / 2, p.top + 100), kPlot) << "between lines " << i << " and " << i + 1;
    }
    EXPECT_EQ(image.pixel(curve::TimeGridX(p, 20), p.top + 100), kBlack);
    // No scale, no channel colour anywhere.
    const CurveRect all{0, 0, 1204, 400};
    EXPECT_EQ(CountIn(image, all, kYellow), 0);
    EXPECT_EQ(CountIn(image, all, kGreen), 0);
    // Time labels and the axis title are drawn in black below the plot.
    EXPECT_GT(CountNear(image, {p.left - 8, p.bottom + 10, p.right + 40, p.bottom + 24}, kBlack), 100);
    const CurvePoint title = curve::TimeTitleAt(p);
    EXPECT_GT(CountNear(image, {title.x, title.y, title.x + 70, title.y + 15}, kBlack), 10);
}

TEST_F(CurveCtrlTest, LabelWithoutDataThenCurveAtTheComputedPoints)
{
    Show(0, MonitorSignal::RealVel, "Real Vel");
    QImage image = Draw();
    CurveRect p = Plot();
    EXPECT_EQ(p.left, 40);
    EXPECT_EQ(p.right, 1184);
    // The label in the channel's colour at the top left; no scale and no
    // curve before the first update.
    EXPECT_GT(CountNear(image, {5, 0, 80, 20}, kYellow), 10);
    EXPECT_EQ(CountIn(image, {0, 20, 1204, 400}, kYellow), 0);

    m_ctrl.Data().m_nPoints = 11;
    const std::vector<int32_t> samples = {0, 120, 240, 360, 480, 600, 480, 360, 240, 120, 0};
    Update(0, samples);
    EXPECT_EQ(m_max[0], 600);
    EXPECT_EQ(m_min[0], 0);
    image = Draw();
    p = Plot();
    const curve::Scale s = curve::ScaleFor(ScaleMode::Span, 600, 0, p);
    EXPECT_EQ(s.top, 605);
    for (int i = 1; i < 10; ++i) {
        const CurvePoint at = curve::SamplePoint(p, s, i, 100, 1000, samples[static_cast<size_t>(i)]);
        EXPECT_EQ(image.pixel(at.x, at.y), kYellow) << "sample " << i << " at " << at.x << "," << at.y;
    }
    // Scale numbers at x = 2 in yellow, and the first channel's horizontal
    // grid lines starting 5 pixels left of P.
    const std::vector<curve::ScaleNumber> numbers = m_ctrl.NumbersShown(1);
    ASSERT_GE(numbers.size(), 6u);
    EXPECT_EQ(numbers[0].value, 605);
    EXPECT_EQ(numbers[0].box.left, 2);
    EXPECT_GT(CountNear(image, numbers[0].box, kYellow), 10);
    for (const curve::ScaleNumber& n : numbers)
        EXPECT_EQ(image.pixel(p.left - 3, n.row), kBlack) << "grid line of " << n.value;
    EXPECT_EQ(image.pixel(p.left - 6, numbers[0].row), kFrame);
}

TEST_F(CurveCtrlTest, SecondChannelScaleStandsRightWithoutGridLines)
{
    Show(0, MonitorSignal::PosError, "Pos Error");
    Show(1, MonitorSignal::RealVel, "Real Vel");
    Update(0, {-12, 7});
    Update(1, {100, 200, 300});
    const QImage image = Draw();
    const CurveRect p = Plot();
    EXPECT_EQ(p, (CurveRect{40, 20, 1164, 360}));
    EXPECT_EQ(image.pixel(p.right + 5, p.bottom - 2), kFrame) << "below CN2's numbers and their strip";
    // CN2's label at right - 65 and its numbers at right - 40, green.
    EXPECT_GT(CountNear(image, {1139, 0, 1204, 20}, kGreen), 10);
    EXPECT_GT(CountNear(image, {1164, 20, 1204, 360}, kGreen), 50);
    // Only the first shown channel draws horizontal lines: CN2's positions
    // (from its own scale) stay plot-coloured between the time lines.
    const curve::Scale first = curve::ScaleFor(ScaleMode::Symmetric, 7, -12, p);
    const curve::Scale second = curve::ScaleFor(ScaleMode::Span, 300, 100, p);
    ASSERT_EQ(first.labelStep, second.labelStep);  // same H: the grid is CN1's
    const int xBetween = (curve::TimeGridX(p, 1) + curve::TimeGridX(p, 2)) / 2;
    EXPECT_EQ(image.pixel(xBetween, m_ctrl.NumbersShown(1).at(3).row), kBlack);
}

TEST_F(CurveCtrlTest, NoneChannelsDrawNothingAndTheLaterChannelIsOnTop)
{
    // CN2 had data, then went to "None": no label, scale or curve of it.
    Show(1, MonitorSignal::RealVel, "Real Vel");
    Update(1, {10, 20, 30});
    Show(1, MonitorSignal::None, "None");
    Show(2, MonitorSignal::RealVel, "Real Vel");
    Show(3, MonitorSignal::RealVel, "Real Vel");
    m_ctrl.Data().m_crColor[2] = 0xFFFF;  // yellow
    m_ctrl.Data().m_crColor[3] = 0xFF;    // red
    m_ctrl.Data().m_nPenWidth[2] = 5;
    m_ctrl.Data().m_nPoints = 3;  // 1 s at 500 ms
    m_ctrl.Data().m_nSamplePeriodMs = 500;
    Update(2, {10, 20, 30});
    Update(3, {10, 20, 30});
    const QImage image = Draw();
    EXPECT_EQ(CountIn(image, {0, 0, 1204, 400}, kGreen), 0);
    const CurveRect p = Plot();
    EXPECT_EQ(p.left, 40) << "two active channels";
    const curve::Scale s = curve::ScaleFor(ScaleMode::Span, 30, 10, p);
    const CurvePoint mid = curve::SamplePoint(p, s, 1, 500, 1000, 20);
    EXPECT_EQ(mid.x, p.left + p.Width() / 2);
    EXPECT_EQ(image.pixel(mid.x, mid.y), qRgb(255, 0, 0)) << "CN4 drawn over CN3";
    EXPECT_EQ(image.pixel(mid.x, mid.y - 2), kYellow) << "CN3's wider pen shows around it";
}

// The monitor's settings for a window and a period, as the main window writes them.
void SetTime(CCurveCtrl& ctrl, int windowMs, int periodMs)
{
    ctrl.Data().m_nPoints = monitor::PointsFor(windowMs, periodMs);
    ctrl.Data().m_nMsPerDivision = monitor::MsPerDivision(windowMs);
    ctrl.Data().m_nSamplePeriodMs = periodMs;
}

TEST_F(CurveCtrlTest, ACurveShorterThanTheWindowCoversOnlyItsShareOfTheAxis)
{
    struct Case {
        int windowMs, periodMs;
        int lastX;  // the last sample: 800 ms of 1000 and 1200 ms of 1500 are both 80 % of W = 1144
    };
    for (const Case c : {Case{1000, 400, 40 + 915}, Case{1500, 400, 40 + 915}}) {
        SCOPED_TRACE(std::to_string(c.windowMs) + "/" + std::to_string(c.periodMs));
        Show(0, MonitorSignal::RealVel, "Real Vel");
        SetTime(m_ctrl, c.windowMs, c.periodMs);
        Update(0, std::vector<int32_t>(static_cast<size_t>(m_ctrl.Data().m_nPoints), 100));  // a flat line
        const QImage image = Draw();
        const CurveRect p = Plot();
        const int y = curve::SamplePoint(p, curve::ScaleFor(ScaleMode::Span, 100, 100, p), 0, 1, 1, 100).y;
        EXPECT_EQ(CountIn(image, {p.left, y, c.lastX + 1, y + 1}, kYellow), c.lastX + 1 - p.left);
        EXPECT_EQ(CountIn(image, {c.lastX + 1, p.top, p.right + 1, p.bottom}, kYellow), 0)
            << "the axis beyond the last sample stays bare";
    }
}

TEST_F(CurveCtrlTest, WindowsThatAreMultiplesOfThePeriodDrawTheirSamplesAtTheSamePixels)
{
    Show(0, MonitorSignal::RealVel, "Real Vel");
    for (int windowMs : monitor::kWindowMs) {
        for (int periodMs : monitor::kSamplePeriodMs) {
            if (windowMs % periodMs != 0)
                continue;
            SCOPED_TRACE(std::to_string(windowMs) + "/" + std::to_string(periodMs));
            SetTime(m_ctrl, windowMs, periodMs);
            const int n = m_ctrl.Data().m_nPoints;
            std::vector<int32_t> zigzag;
            for (int i = 0; i < n; ++i)
                zigzag.push_back(i % 2 ? 200 : 100);
            Update(0, zigzag);
            const QImage image = Draw();
            const CurveRect p = Plot();
            const curve::Scale s = curve::ScaleFor(ScaleMode::Span, 200, 100, p);
            for (int i = 0; i < n; ++i) {
                // N samples from P.left to P.right in N - 1 equal steps, as always.
                const int x = p.left + (i * p.Width()) / (n - 1);
                const int y = curve::SamplePoint(p, s, 0, 1, 1, zigzag[static_cast<size_t>(i)]).y;
                ASSERT_EQ(image.pixel(x, y), kYellow) << "sample " << i << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(CurveCtrlTest, ColoursAreBlueGreenRedWords)
{
    Show(0, MonitorSignal::RealVel, "Real Vel");
    m_ctrl.Data().m_crColor[0] = 0x79592E;  // the plot colour's word: red 46, green 89, blue 121
    EXPECT_EQ(QColor(GetRValue(0x79592E), GetGValue(0x79592E), GetBValue(0x79592E)).rgb(), kPlot);
    m_ctrl.Data().m_crColor[0] = RGB(1, 2, 3);
    Update(0, {5, 5, 5});
    const QImage image = Draw();
    EXPECT_GT(CountNear(image, {5, 0, 80, 20}, qRgb(1, 2, 3), 40), 10);
}

TEST_F(CurveCtrlTest, AxisFontIsArialOrItsMetricTwin)
{
    const QFontInfo info(m_ctrl.AxisFont());
    EXPECT_TRUE(info.family() == "Arial" || info.family() == "Liberation Sans") << info.family().toStdString();
    EXPECT_LE(QFontMetrics(m_ctrl.AxisFont()).height(), 14);
    EXPECT_GE(QFontMetrics(m_ctrl.AxisFont()).height(), 12);
}

TEST_F(CurveCtrlTest, StoredRectangleFollowsTheControlOnceCached)
{
    CCurveCtrl fresh;
    fresh.resize(300, 200);
    EXPECT_EQ(fresh.Data().m_rcClient, CurveRect{}) << "nothing stored before CacheClientRect";
    m_ctrl.show();  // a shown control gets its resize at once
    m_ctrl.resize(800, 300);
    EXPECT_EQ(m_ctrl.Data().m_rcClient, (CurveRect{0, 0, 800, 300}));
    EXPECT_EQ(Draw().size(), QSize(800, 300));
}

// A control that never drew before, given the same state: its picture is
// drawn without any layer kept from an earlier paint.
void CopyState(const CCurveCtrl& from, CCurveCtrl& to)
{
    to.resize(from.size());
    to.CacheClientRect();
    to.Data().m_nPoints = from.Data().m_nPoints;
    to.Data().m_nMsPerDivision = from.Data().m_nMsPerDivision;
    to.Data().m_nSamplePeriodMs = from.Data().m_nSamplePeriodMs;
    int32_t max[4], min[4], average[4];
    for (int c = 0; c < curve::kChannels; ++c) {
        to.Data().SetChannelSignal(c, from.Data().m_nSignal[c]);
        to.m_strLabel[c] = from.m_strLabel[c];
        to.Data().m_crColor[c] = from.Data().m_crColor[c];
        to.Data().m_nPenWidth[c] = from.Data().m_nPenWidth[c];
        if (from.Data().m_nCount[c] > 0)
            to.Data().UpdateChannel(from.Data().m_aSamples[c], from.Data().m_nCount[c], max, min, average, c);
    }
}

QImage Fresh(const CCurveCtrl& ctrl)
{
    CCurveCtrl fresh;
    CopyState(ctrl, fresh);
    QImage image;
    fresh.Render(image);
    return image;
}

// Every change that the kept layer shows (size, channels, labels, colours,
// scales, the time window, the first data) gives the picture of a control
// drawing it for the first time; so does a change it does not show.
TEST_F(CurveCtrlTest, KeptLayerGivesThePictureOfAFirstPaintAfterEveryChange)
{
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"empty", [] {}},
        {"a label before any data", [this] { Show(0, MonitorSignal::RealVel, "Real Vel"); }},
        {"first data",
         [this] {
             Update(0, {0, 120, 240, 360});
         }},
        {"a scale that grows",
         [this] {
             Update(0, {0, 120, 240, 360, 4800});
         }},
        {"new samples on the same scale",
         [this] {
             Update(0, {1, 121, 241, 361, 4799});
         }},
        {"a second channel",
         [this] {
             Show(1, MonitorSignal::PosError, "Pos Error");
             Update(1, {-7, 12, -3});
         }},
        {"the second channel's scale only",
         [this] {
             Update(1, {-700, 12, -3});
         }},
        {"a third and fourth channel",
         [this] {
             Show(2, MonitorSignal::TestData1, "Test data1");
             Show(3, MonitorSignal::VelError, "Vel Error");
             Update(2, {30000, 31000, 32000});
             Update(3, {-5, 5});
         }},
        {"a colour", [this] { m_ctrl.Data().m_crColor[2] = RGB(200, 10, 90); }},
        {"a width", [this] { m_ctrl.Data().m_nPenWidth[0] = 4; }},
        {"a label", [this] { m_ctrl.m_strLabel[1] = "Other"; }},
        {"the time window", [this] { SetTime(m_ctrl, 3000, 300); }},
        {"a channel to None", [this] { Show(1, MonitorSignal::None, "None"); }},
        {"a smaller control",
         [this] {
             m_ctrl.resize(700, 300);
             m_ctrl.CacheClientRect();
         }},
        {"the last channels to None",
         [this] {
             Show(2, MonitorSignal::None, "None");
             Show(3, MonitorSignal::None, "None");
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const QImage kept = Draw();
        EXPECT_TRUE(kept == Fresh(m_ctrl));
        EXPECT_TRUE(Draw() == kept) << "drawn twice, the same";
    }
}

// The channels take turns: CN2's scale numbers lie over CN1's curve. They
// meet where a curve runs past the plot: the window was made shorter and the
// channel still holds the samples of the longer one until its next update.
TEST_F(CurveCtrlTest, ALaterChannelsNumbersLieOverAnEarlierCurve)
{
    Show(0, MonitorSignal::RealVel, "Real Vel");
    Show(1, MonitorSignal::TestData2, "Test data2");
    m_ctrl.Data().m_nPenWidth[0] = 5;
    Update(1, {-30000, 30000});  // numbers of six glyphs in green, CN2's colour
    Draw();
    const CurveRect p = Plot();
    ASSERT_LE(p.right, 1164);
    const std::vector<curve::ScaleNumber> numbers = m_ctrl.NumbersShown(2);
    ASSERT_GE(numbers.size(), 7u);
    const CurveRect column{p.right, numbers.front().box.top, 1204, numbers.back().box.bottom};

    // CN1: 21 samples in a window of 11, flat across CN2's numbers at `y`,
    // then at 0 and 1000 (its scale) far outside the control.
    const curve::Scale cn1 = curve::ScaleFor(ScaleMode::Span, 1000, 0, p);
    auto flatAt = [&](int y) {
        int32_t v = 0;
        while (v < 1000 && curve::SamplePoint(p, cn1, 0, 1, 1, v).y > y)
            ++v;
        std::vector<int32_t> samples(19, v);
        samples.push_back(0);
        samples.push_back(1000);
        Update(0, samples);
        return Draw();
    };
    const CurveRect& five = numbers[5].box;
    const int middle = (five.top + five.bottom) / 2;
    const int gap = (five.bottom + numbers[6].box.top) / 2;
    const QImage through = flatAt(middle);  // through the middle of number 5
    const QImage between = flatAt(gap);     // between numbers 5 and 6
    // CN1 runs on past P at these rows, and the strip under CN2's numbers lies over it.
    EXPECT_GT(CountIn(through, {p.left, middle - 2, p.right, middle + 3}, kYellow), 500);
    EXPECT_GT(CountIn(between, {p.left, gap - 2, p.right, gap + 3}, kYellow), 500);
    const int stripEnd = numbers[5].box.right + 2;
    ASSERT_LT(stripEnd, 1204);
    EXPECT_EQ(CountIn(through, {numbers[5].box.left - 2, middle - 2, stripEnd, middle + 3}, kYellow), 0);
    EXPECT_EQ(CountIn(through, {stripEnd, middle - 2, 1204, middle + 3}, kYellow), 5 * (1204 - stripEnd))
        << "CN1 crosses the column beside the strip";
    const int greenBetween = CountIn(between, column, kGreen);
    EXPECT_GT(greenBetween, 100) << "the numbers are there";
    EXPECT_EQ(CountIn(through, column, kGreen), greenBetween) << "no pixel of the numbers is under CN1's curve";
    EXPECT_TRUE(between == Fresh(m_ctrl));
}

// Signals and ranges the drive gives, in fonts that stand for 96, 120 and
// 144 dpi (9 pt at 12, 15 and 18 pixels).
struct SignalRange {
    const char* name;
    MonitorSignal signal;
    int32_t max, min;
};
const SignalRange kRanges[] = {
    {"Vel Error", MonitorSignal::VelError, 4, -4},                    // symmetric
    {"Real Vel", MonitorSignal::RealVel, 600, 0},                     // one-sided
    {"Pos Cmd", MonitorSignal::PosCmd, 98304, -12800},                // wide, five digits
    {"Real Torque Current", MonitorSignal::RealTorqueCurrent, 2, 1},  // tiny
};
const int kFontPixels[] = {12, 15, 18};

// The curve draws a value on the row of the grid line and the number of that
// value: a staircase through every number inside the samples' range.
TEST_F(CurveCtrlTest, ACurveDrawsEachValueOnTheRowOfItsNumberAndGridLine)
{
    for (int pixels : kFontPixels) {
        for (const SignalRange& r : kRanges) {
            SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(pixels) + " px");
            QFont font = m_ctrl.font();
            font.setPixelSize(pixels);
            m_ctrl.setFont(font);
            Show(0, r.signal, r.name);
            SetTime(m_ctrl, 10000, 100);
            Update(0, {r.max, r.min});
            Draw();
            std::vector<int32_t> stairs = {r.max, r.min};
            std::vector<int32_t> steps;
            for (const curve::ScaleNumber& n : m_ctrl.NumbersShown(1))
                if (n.value <= r.max && n.value >= r.min)
                    steps.push_back(n.value);
            ASSERT_FALSE(steps.empty());
            for (int32_t v : steps)
                stairs.insert(stairs.end(), 8, v);
            Update(0, stairs);
            const QImage image = Draw();
            const CurveRect p = Plot();
            const std::vector<curve::ScaleNumber> numbers = m_ctrl.NumbersShown(1);
            ASSERT_GE(numbers.size(), 3u);
            size_t step = 0;
            for (const curve::ScaleNumber& n : numbers) {
                // The grid line beside the number, in the margin left of P.
                int line = -1;
                for (int y = n.row - 1; y <= n.row + 1; ++y)
                    line = image.pixel(p.left - 3, y) == kBlack ? y : line;
                ASSERT_GE(line, 0) << "no grid line beside " << n.value;
                EXPECT_TRUE(line >= n.box.top && line < n.box.bottom) << "number " << n.value << " beside its line";
                if (n.value > r.max || n.value < r.min)
                    continue;
                // The flat part of the staircase at this value.
                const int middle = 2 + 8 * static_cast<int>(step++) + 4;
                const int x = curve::SampleX(p, middle, 100, 10000);
                bool onLine = false;
                for (int y = line - 1; y <= line + 1; ++y)
                    onLine = onLine || image.pixel(x, y) == kYellow;
                EXPECT_TRUE(onLine) << "value " << n.value << " is not drawn on its line at row " << line;
            }
            EXPECT_EQ(step, steps.size());
        }
    }
}

// Four channels with wide and long texts: no scale number or label touches
// another or leaves the control, each label whole.
TEST_F(CurveCtrlTest, NumbersAndLabelsKeepClearOfEachOtherAndInsideTheControl)
{
    for (const QSize size : {QSize(1204, 400), QSize(900, 260)}) {
        for (int pixels : kFontPixels) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " at " +
                         std::to_string(pixels) + " px");
            m_ctrl.resize(size);
            m_ctrl.CacheClientRect();
            QFont font = m_ctrl.font();
            font.setPixelSize(pixels);
            m_ctrl.setFont(font);
            const QFontMetrics metrics(font);
            int c = 0;
            for (const SignalRange& r : {kRanges[2], kRanges[0],
                                         SignalRange{"Real Pos", MonitorSignal::RealPos, -23000, -98000}, kRanges[3]}) {
                Show(c, r.signal, r.name);
                Update(c, {r.max, r.min});
                ++c;
            }
            const QImage image = Draw();
            const CurveRect client{0, 0, size.width(), size.height()};
            std::vector<CurveRect> texts;
            for (int k = 1; k <= 4; ++k) {
                const CurveRect& name = m_ctrl.Layout().name[k - 1];
                EXPECT_GE(name.Width(), metrics.horizontalAdvance(m_ctrl.m_strLabel[k - 1])) << "label " << k;
                texts.push_back(name);
                const std::vector<curve::ScaleNumber> numbers = m_ctrl.NumbersShown(k);
                EXPECT_GE(numbers.size(), 3u) << "column " << k;
                for (const curve::ScaleNumber& n : numbers) {
                    const int width = metrics.horizontalAdvance(QString::number(n.value));
                    EXPECT_LE(width, n.box.Width()) << n.value << " wider than its box";
                    texts.push_back(n.box);
                }
            }
            for (size_t a = 0; a < texts.size(); ++a) {
                const CurveRect& t = texts[a];
                EXPECT_TRUE(t.left >= client.left && t.top >= client.top && t.right <= client.right &&
                            t.bottom <= client.bottom)
                    << "text " << a << " at " << t.left << "," << t.top << " to " << t.right << "," << t.bottom;
                for (size_t b = a + 1; b < texts.size(); ++b)
                    EXPECT_FALSE(curve::Overlap(t, texts[b])) << "texts " << a << " and " << b;
            }
            // The numbers lie on their dark strip, not on the light frame.
            const curve::ScaleNumber top = m_ctrl.NumbersShown(2).front();
            EXPECT_EQ(image.pixel(top.box.left - 1, top.row), qRgb(28, 28, 28));
            EXPECT_GT(CountNear(image, top.box, kGreen, 120), 5) << "CN2's green number";
            // ... and so does each channel's name.
            const CurveRect& name = m_ctrl.Layout().name[1];
            EXPECT_EQ(image.pixel(name.left - 1, name.top + 1), qRgb(28, 28, 28)) << "CN2's name on its backing";
            EXPECT_GT(CountNear(image, name, kGreen, 120), 5) << "CN2's green name";
        }
    }
}

// The widget's own paint shows what Render draws, and a paint happens once
// for any number of updates, when the owner asks for it.
TEST_F(CurveCtrlTest, UpdatesMarkThePictureStaleAndOnePaintShowsThemAll)
{
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    m_ctrl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_ctrl));
    m_ctrl.CacheClientRect();
    QCoreApplication::processEvents();
    m_ctrl.installEventFilter(&counter);
    for (int c = 0; c < 4; ++c)
        Show(c, static_cast<MonitorSignal>(3 + c), "CN");
    QCoreApplication::processEvents();
    const int before = counter.paints;
    for (int c = 0; c < 4; ++c)
        Update(c, {c * 10, 50, -c * 20, 7});
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, before) << "UpdateChannel does not paint";
    EXPECT_TRUE(m_ctrl.Stale());
    m_ctrl.UpdateIfStale();
    m_ctrl.UpdateIfStale();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, before + 1);
    EXPECT_FALSE(m_ctrl.Stale());
    m_ctrl.UpdateIfStale();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, before + 1) << "nothing new: no paint";
    m_ctrl.removeEventFilter(&counter);

    const QImage shown = m_ctrl.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown == Draw());
}

TEST(ColorSwatch, SolidPatchWithSunkenEdge)
{
    guitest::EnsureGuiApplication();
    CColorSwatch swatch;
    swatch.setText("ignored");
    swatch.resize(36, 22);
    EXPECT_EQ(swatch.m_crColor, 0xFF0000u) << "blue at construction";
    swatch.m_crColor = 0xFF;
    const QImage image = swatch.grab().toImage();
    const QRgb red = qRgb(255, 0, 0);
    int redPixels = 0;
    for (int y = 2; y < 20; ++y)
        for (int x = 2; x < 34; ++x)
            redPixels += image.pixel(x, y) == red ? 1 : 0;
    EXPECT_EQ(redPixels, 32 * 18) << "no text, no button face inside the edge";
    EXPECT_NE(image.pixel(0, 0), red);
    EXPECT_NE(image.pixel(35, 21), red);
    EXPECT_NE(image.pixel(0, 0), image.pixel(35, 21)) << "dark top-left, light bottom-right";
}

// A disabled swatch shows no pixel of its plain colour inside its edge, for
// each of the channels' start colours (white included); enabled, every one.
TEST(ColorSwatch, DisabledPatchIsFadedAndHatched)
{
    guitest::EnsureGuiApplication();
    for (COLORREF colour : {0xFFFFu, 0xFF00u, 0xFFFFFFu, 0xFFu}) {
        CColorSwatch swatch;
        swatch.resize(36, 22);
        swatch.m_crColor = colour;
        const QRgb plain = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
        auto plainInside = [&] {
            const QImage image = swatch.grab().toImage();
            int n = 0;
            for (int y = 2; y < 20; ++y)
                for (int x = 2; x < 34; ++x)
                    n += image.pixel(x, y) == plain ? 1 : 0;
            return n;
        };
        EXPECT_EQ(plainInside(), 32 * 18) << std::hex << colour;
        swatch.setEnabled(false);
        EXPECT_EQ(plainInside(), 0) << std::hex << colour;
        swatch.setEnabled(true);
        EXPECT_EQ(plainInside(), 32 * 18) << std::hex << colour;
    }
}

}  // namespace
