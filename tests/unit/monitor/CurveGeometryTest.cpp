// The curve plot's arithmetic from the worked cases: scales, the plot
// rectangle per number of channels, the time axis, label places and points.
#include "monitor/CurveGeometry.h"
#include "monitor/MonitorSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace curve;

namespace {

constexpr CurveRect kClient{0, 0, 1204, 400};

std::vector<int32_t> Labels(const Scale& s)
{
    std::vector<int32_t> v;
    for (int j = 0; j < kScaleLabels; ++j)
        v.push_back(ScaleLabelValue(s, j));
    return v;
}

std::vector<int32_t> Steps(int32_t from, int32_t step)
{
    std::vector<int32_t> v;
    for (int j = 0; j < kScaleLabels; ++j)
        v.push_back(from - j * step);
    return v;
}

TEST(CurveScale, NextMultipleOfFiveStrictlyAboveTheMagnitude)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 5}, {7, 10}, {10, 15}, {-7, 10}, {-23, 25}, {234, 235}, {4, 5}};
    for (auto [value, expected] : cases)
        EXPECT_EQ(NextMultipleOf5Above(value), expected) << value;
}

TEST(CurveScale, WorkedCases)
{
    const struct {
        const char* name;
        ScaleMode mode;
        int32_t max, min;
        int32_t amax, amin, low, top, range;
        float tick;
        std::vector<int32_t> labels;
    } cases[] = {
        {"span 0/0", ScaleMode::Span, 0, 0, 5, 5, 0, 5, 10, 1, Steps(5, 1)},
        {"span 234/187", ScaleMode::Span, 234, 187, 235, 190, 185, 235, 50, 5, Steps(235, 5)},
        {"span -7/-23", ScaleMode::Span, -7, -23, 10, 25, -25, -5, 20, 2, Steps(-5, 2)},
        {"symmetric 7/-12", ScaleMode::Symmetric, 7, -12, 10, 15, -15, 15, 30, 3, Steps(15, 3)},
    };
    const CurveRect plot = PlotRect(kClient, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scale s = ScaleFor(c.mode, c.max, c.min, plot);
        EXPECT_EQ(s.amax, c.amax);
        EXPECT_EQ(s.amin, c.amin);
        if (c.mode == ScaleMode::Span) {
            EXPECT_EQ(s.low, c.low);
        }
        EXPECT_EQ(s.top, c.top);
        EXPECT_EQ(s.range, c.range);
        EXPECT_EQ(s.tick, c.tick);
        EXPECT_EQ(Labels(s), c.labels);
        EXPECT_EQ(s.height, plot.Height() - 24);
        EXPECT_EQ(s.labelStep, s.height / 11);
        EXPECT_FLOAT_EQ(s.pixelsPerUnit, static_cast<float>(s.height) / static_cast<float>(c.range));
    }
    // The two ends of the 0/0 list and of the negative one, as a user reads them.
    EXPECT_EQ(Labels(ScaleFor(ScaleMode::Span, 0, 0, plot)).back(), -6);
    EXPECT_EQ(Labels(ScaleFor(ScaleMode::Span, -7, -23, plot)).back(), -27);
    EXPECT_EQ(Labels(ScaleFor(ScaleMode::Span, 234, 187, plot)).back(), 180);
    EXPECT_EQ(Labels(ScaleFor(ScaleMode::Symmetric, 7, -12, plot)).back(), -18);
}

TEST(CurveScale, TickRoundsHalfUp)
{
    const CurveRect plot = PlotRect(kClient, 1);
    // R = 2 x 15 = 30: 2.73 -> 3; R = 2 x 10 = 20: 1.82 -> 2; span R = 15: 1.36 -> 1.
    EXPECT_EQ(ScaleFor(ScaleMode::Symmetric, 10, 0, plot).tick, 3.0f);
    EXPECT_EQ(ScaleFor(ScaleMode::Symmetric, 9, -9, plot).tick, 2.0f);
    EXPECT_EQ(ScaleFor(ScaleMode::Span, 99, 87, plot).range, 15);  // 100 - 85
    EXPECT_EQ(ScaleFor(ScaleMode::Span, 99, 87, plot).tick, 1.0f);
}

TEST(CurvePlot, RectangleLeavesRoomForTheScales)
{
    const struct {
        int active;
        CurveRect plot;
    } cases[] = {
        {0, {20, 20, 1184, 360}}, {1, {40, 20, 1184, 360}}, {2, {40, 20, 1164, 360}},
        {3, {90, 20, 1164, 360}}, {4, {90, 20, 1114, 360}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlotRect(kClient, c.active), c.plot) << c.active << " active";
}

TEST(CurvePlot, TimeAxisForOneAndTenSeconds)
{
    const CurveRect plot = PlotRect(kClient, 0);
    for (auto [windowMs, last] : {std::pair{1000, 1000}, std::pair{10000, 10000}}) {
        const int msPerDivision = windowMs / kTimeDivisions;
        std::vector<int> labels;
        for (int i = 0; i <= kTimeDivisions; ++i)
            labels.push_back(TimeLabelValue(i, msPerDivision));
        ASSERT_EQ(labels.size(), 21u);
        EXPECT_EQ(labels.front(), 0);
        EXPECT_EQ(labels[1], msPerDivision);
        EXPECT_EQ(labels.back(), last);
    }
    // 21 lines from P.left to P.right; W = 1164 is not a multiple of 20, so
    // the x are truncated quotients.
    EXPECT_EQ(TimeGridX(plot, 0), 20);
    EXPECT_EQ(TimeGridX(plot, 1), 20 + 1164 / 20);
    EXPECT_EQ(TimeGridX(plot, 7), 20 + 7 * 1164 / 20);
    EXPECT_EQ(TimeGridX(plot, 20), 1184);
    EXPECT_EQ(TimeLabelAt(plot, 3), (CurvePoint{TimeGridX(plot, 3) - 8, 370}));
    EXPECT_EQ(TimeTitleAt(plot), (CurvePoint{592, 385}));
}

TEST(CurvePlot, LabelsAndScalesOfTheShownChannels)
{
    const CurveRect plot = PlotRect(kClient, 4);
    EXPECT_EQ(ChannelLabelAt(kClient, plot, 1), (CurvePoint{5, 0}));
    EXPECT_EQ(ChannelLabelAt(kClient, plot, 2), (CurvePoint{1139, 0}));
    EXPECT_EQ(ChannelLabelAt(kClient, plot, 3), (CurvePoint{5, 355}));
    EXPECT_EQ(ChannelLabelAt(kClient, plot, 4), (CurvePoint{1139, 355}));
    EXPECT_EQ(ScaleLabelX(kClient, 1), 2);
    EXPECT_EQ(ScaleLabelX(kClient, 2), 1164);
    EXPECT_EQ(ScaleLabelX(kClient, 3), 40);
    EXPECT_EQ(ScaleLabelX(kClient, 4), 1124);
    const Scale s = ScaleFor(ScaleMode::Span, 0, 0, plot);  // H = 316, s = 28
    EXPECT_EQ(s.labelStep, 28);
    // The numbers' rows are their values' rows: T = 5 at P.top, 2 units
    // (p = 316 / 10) lower at 20 + 63.
    EXPECT_EQ(ScaleRowY(plot, s, 0), 20);
    EXPECT_EQ(ScaleRowY(plot, s, 2), 20 + 63);
    EXPECT_EQ(ScaleRowY(plot, s, 10), 20 + 316) << "L = -5 at P.top + H";
    EXPECT_FALSE(RowInScale(plot, s, ScaleRowY(plot, s, 11))) << "-6 lies below the scale";
}

// Signals and ranges as the drive gives them, measured in fonts that stand
// for 96 and 144 dpi: every number sits on the row where the curve draws its
// value, and no two texts touch or leave the window.
TEST(CurvePlot, ScaleNumbersStandOnTheRowsOfTheirValuesAndKeepClearOfEachOther)
{
    const struct {
        const char* name;
        ScaleMode mode;
        int32_t max, min;
    } signals[] = {
        {"symmetric, Vel Error +-4", ScaleMode::Symmetric, 4, -4},
        {"one-sided, Real Vel 0 .. 600", ScaleMode::Span, 600, 0},
        {"wide five-digit, Pos Cmd", ScaleMode::Span, 98304, -12800},
        {"wide both ways, Test data2", ScaleMode::Span, 32767, -32768},
        {"tiny, flat 0", ScaleMode::Span, 0, 0},
        {"tiny, 1 .. 2", ScaleMode::Span, 2, 1},
    };
    const struct {
        int glyph, height;  // pixels of a digit and of a line
    } fonts[] = {{7, 15}, {11, 22}};
    for (const CurveRect client : {CurveRect{0, 0, 1204, 400}, CurveRect{0, 0, 900, 260}}) {
        for (const auto& f : fonts) {
            for (const auto& sig : signals) {
                SCOPED_TRACE(std::string(sig.name) + ", glyph " + std::to_string(f.glyph) + ", client " +
                             std::to_string(client.Width()) + "x" + std::to_string(client.Height()));
                // Four channels on the same signal; each column as wide as its widest number.
                int widest = 0;
                const Scale rough = ScaleFor(sig.mode, sig.max, sig.min, PlotRect(client, 4));
                for (int j = 0; j < kScaleLabels; ++j)
                    widest =
                        std::max(widest, f.glyph * static_cast<int>(std::to_string(ScaleLabelValue(rough, j)).size()));
                const int names[kChannels] = {19 * f.glyph, 8 * f.glyph, 19 * f.glyph, 19 * f.glyph};
                const int numbers[kChannels] = {widest, widest, widest, widest};
                const PlotLayout layout = LayOut(client, 4, names, numbers, f.height);
                const Scale s = ScaleFor(sig.mode, sig.max, sig.min, layout.plot);
                std::vector<CurveRect> texts(layout.name, layout.name + kChannels);
                for (int k = 1; k <= kChannels; ++k) {
                    ScaleNumber placed[kScaleLabels];
                    const int n = PlaceNumbers(layout, s, k, layout.name, kChannels, placed);
                    EXPECT_GE(n, 3) << "column " << k;
                    for (int i = 0; i < n; ++i) {
                        const ScaleNumber& number = placed[i];
                        EXPECT_EQ(number.row, SamplePoint(layout.plot, s, 0, 1, 1, number.value).y)
                            << "column " << k << " number " << number.value;
                        EXPECT_TRUE(number.row >= number.box.top && number.row < number.box.bottom);
                        texts.push_back(number.box);
                    }
                }
                for (size_t a = 0; a < texts.size(); ++a) {
                    const CurveRect& r = texts[a];
                    EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right &&
                                r.bottom <= client.bottom)
                        << "text " << a << " leaves the window: " << r.left << "," << r.top << " " << r.right << ","
                        << r.bottom;
                    for (size_t b = a + 1; b < texts.size(); ++b)
                        EXPECT_FALSE(Overlap(r, texts[b])) << "texts " << a << " and " << b << " overlap";
                }
                // The numbers' columns keep to the margins, clear of the plot.
                EXPECT_LE(layout.numberX[2] + layout.numberWidth[2], layout.plot.left);
                EXPECT_GE(layout.numberX[3], layout.plot.right);
            }
        }
    }
}

TEST(CurvePlot, SamplePoints)
{
    const CurveRect plot = PlotRect(kClient, 1);                // 40 .. 1184, W = 1144
    const Scale s = ScaleFor(ScaleMode::Span, 234, 187, plot);  // T = 235, R = 50, p = 316 / 50
    // 1 s at 500 ms, N = 3: the three samples at P.left, the middle and P.right.
    EXPECT_EQ(SamplePoint(plot, s, 0, 500, 1000, 235).x, 40);
    EXPECT_EQ(SamplePoint(plot, s, 1, 500, 1000, 235).x, 40 + 572);
    EXPECT_EQ(SamplePoint(plot, s, 2, 500, 1000, 235).x, 1184);
    // T sits at y = 20; 50 units below T is 316 pixels lower.
    EXPECT_EQ(SamplePoint(plot, s, 0, 500, 1000, 235).y, 20);
    EXPECT_EQ(SamplePoint(plot, s, 0, 500, 1000, 185).y, 20 + 316);
    EXPECT_EQ(SamplePoint(plot, s, 0, 500, 1000, 234).y, 20 + static_cast<int>(316.0f / 50.0f));
    // 10 s at 100 ms, N = 101: sample 37 at 40 + 37 x 1144 / 100.
    EXPECT_EQ(SamplePoint(plot, s, 37, 100, 10000, 200).x, 40 + 37 * 1144 / 100);
    // Above T (a reduced window still showing older, larger samples) truncates toward zero.
    EXPECT_EQ(SamplePoint(plot, s, 0, 500, 1000, 236).y, 20 + static_cast<int>(-316.0f / 50.0f));
}

// A window that is not a multiple of the period: each sample at its own time.
TEST(CurvePlot, SamplesSitAtTheirOwnTimeOnTheAxis)
{
    const CurveRect plot = PlotRect(kClient, 1);  // W = 1144
    struct Case {
        int windowMs, periodMs;
        std::vector<int> x;  // of samples 0 .. N - 1
    };
    const Case cases[] = {
        // 1 s at 400 ms: 0, 400, 800 ms; the last at 80 % of the width, not at its end.
        {1000, 400, {40, 40 + 457, 40 + 915}},
        // 1.5 s at 400 ms: 0, 400, 800, 1200 ms of 1500.
        {1500, 400, {40, 40 + 305, 40 + 610, 40 + 915}},
        // 1 s at 300 ms: 0 .. 900 ms.
        {1000, 300, {40, 40 + 343, 40 + 686, 40 + 1029}},
    };
    for (const Case& c : cases) {
        const int points = monitor::PointsFor(c.windowMs, c.periodMs);
        ASSERT_EQ(points, static_cast<int>(c.x.size())) << c.windowMs << "/" << c.periodMs;
        const int axisMs = kTimeDivisions * monitor::MsPerDivision(c.windowMs);
        for (int i = 0; i < points; ++i)
            EXPECT_EQ(SampleX(plot, i, c.periodMs, axisMs), c.x[static_cast<size_t>(i)])
                << c.windowMs << "/" << c.periodMs << " sample " << i;
    }
}

// Where the window is a multiple of the period the samples keep the pixels
// they always had: N samples spread from P.left to P.right in N - 1 steps.
TEST(CurvePlot, WindowsThatAreMultiplesOfThePeriodKeepTheirPixels)
{
    int multiples = 0;
    for (int active = 0; active <= 4; ++active) {
        const CurveRect plot = PlotRect(kClient, active);
        for (int windowMs : monitor::kWindowMs) {
            for (int periodMs : monitor::kSamplePeriodMs) {
                if (windowMs % periodMs != 0)
                    continue;
                ++multiples;
                const int points = monitor::PointsFor(windowMs, periodMs);
                const int axisMs = kTimeDivisions * monitor::MsPerDivision(windowMs);
                for (int i = 0; i < points; ++i)
                    ASSERT_EQ(SampleX(plot, i, periodMs, axisMs), plot.left + (i * plot.Width()) / (points - 1))
                        << windowMs << "/" << periodMs << " sample " << i;
                EXPECT_EQ(SampleX(plot, points - 1, periodMs, axisMs), plot.right);
            }
        }
    }
    EXPECT_EQ(multiples, 5 * 23);
}

}  // namespace
