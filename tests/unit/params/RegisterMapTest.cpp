#include "params/RegisterMap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

TEST(RegisterMap, NamesCoverEveryGroupOnceInAddressOrder)
{
    int previous = -1;
    for (const RegisterName& r : kRegisterNames) {
        EXPECT_GT(r.address, previous) << r.name;
        EXPECT_LE(r.address, kRegLast);
        EXPECT_FALSE(std::string(r.name).empty());
        previous = r.address;
    }
    const std::vector<std::vector<int>> groups = {
        {kGroupPosLoop.begin(), kGroupPosLoop.end()},           {kGroupVelLoop.begin(), kGroupVelLoop.end()},
        {kGroupCurrentLoop.begin(), kGroupCurrentLoop.end()},   {kGroupThreshold.begin(), kGroupThreshold.end()},
        {kGroupSystemConfig.begin(), kGroupSystemConfig.end()}, {kGroupGainPanel.begin(), kGroupGainPanel.end()},
        {kGroupRunStatus.begin(), kGroupRunStatus.end()},       {kGroupMonitor.begin(), kGroupMonitor.end()},
        {kGroupLinkCheck.begin(), kGroupLinkCheck.end()}};
    std::set<int> grouped;
    for (const std::vector<int>& g : groups) {
        EXPECT_EQ(std::set<int>(g.begin(), g.end()).size(), g.size());  // no register twice in a group
        for (int a : g) {
            EXPECT_NE(RegisterNameOf(a), nullptr) << a;
            grouped.insert(a);
        }
    }
    // Every named register belongs to some group.
    EXPECT_EQ(grouped.size(), kRegisterNames.size());
}

TEST(RegisterMap, QueueingOrdersAndLabels)
{
    // These orders are deliberately not ascending: 10, 70 and 71 come before 6.
    EXPECT_EQ((std::vector<int>(kGroupSystemConfig.begin(), kGroupSystemConfig.end())),
              (std::vector<int>{10, 70, 71, 6, 7, 8, 49, 50}));
    EXPECT_EQ((std::vector<int>(kGroupGainPanel.begin(), kGroupGainPanel.end())),
              (std::vector<int>{64, 65, 66, 83, 80, 81, 82, 96, 97}));
    EXPECT_STREQ(RegisterNameOf(kRegTempLimit), "Temp. Limit");
    EXPECT_STREQ(RegisterNameOf(59), "Over  Voltage Limit");
    EXPECT_STREQ(RegisterNameOf(137), "Pos Error");
    // Null stands for an unnamed address in the range as well as for one beyond its end.
    EXPECT_EQ(RegisterNameOf(0), nullptr);
    EXPECT_EQ(RegisterNameOf(kRegisterCount), nullptr);
}
