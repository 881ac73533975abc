// The plot's samples as CSV: the channels with a signal, their labels, the
// time of each position, and empty cells where a channel has fewer samples.
#include "monitor/CurveCsv.h"

#include <gtest/gtest.h>

namespace {

TEST(CurveCsv, ChannelsWithASignalTheirSamplesAndTheTimeOfEachPosition)
{
    CCurveData curves;
    curves.SetChannelSignal(0, static_cast<int>(MonitorSignal::RealVel));
    curves.SetChannelSignal(2, static_cast<int>(MonitorSignal::PosCmd));
    int32_t mx[4] = {}, mn[4] = {}, avg[4] = {};
    const int32_t vel[] = {5, -7, 12};
    const int32_t pos[] = {258, -251};
    curves.UpdateChannel(vel, 3, mx, mn, avg, 0);
    curves.UpdateChannel(pos, 2, mx, mn, avg, 2);
    const std::array<std::string, 4> labels = {"Real Vel", "unused", "Pos Cmd", "unused"};
    EXPECT_EQ(CurvesCsv(curves, labels, 150),
              "time_ms,CN1 Real Vel,CN3 Pos Cmd\r\n"
              "0,5,258\r\n"
              "150,-7,-251\r\n"
              "300,12,\r\n");
}

TEST(CurveCsv, NoChannelGivesTheHeaderAloneAndLabelsAreQuotedWhereNeeded)
{
    CCurveData curves;
    const std::array<std::string, 4> labels = {"a", "b", "c", "d"};
    EXPECT_EQ(CurvesCsv(curves, labels, 100), "time_ms\r\n");
    curves.SetChannelSignal(1, static_cast<int>(MonitorSignal::TestData1));
    const std::array<std::string, 4> odd = {"", "x,\"y\"", "", ""};
    EXPECT_EQ(CurvesCsv(curves, odd, 100), "time_ms,\"CN2 x,\"\"y\"\"\"\r\n");
}

}  // namespace
