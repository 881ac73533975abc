/*
 * Checks the percentage and the status text shown during an upload. The percentage is answers
 * times 100 over the expected count, with the fraction cut off and no cap at 100.
 */
#include "params/UploadProgress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(UploadProgress, GainUploadCountsToOneHundredAtTheNinthAnswer)
{
    std::vector<int> shown;
    for (int answers = 1; answers <= 9; ++answers)
        shown.push_back(UploadPercent(answers, kGainUploadExpected));
    EXPECT_EQ(shown, (std::vector<int>{11, 22, 33, 44, 55, 66, 77, 88, 100}));
}

TEST(UploadProgress, FullUploadTruncatesTowardZero)
{
    // The full upload expects 164 answers: 1 of them is 0.6 percent and shows as 0, and 82 are
    // exactly half.
    EXPECT_EQ(UploadPercent(1, kFullUploadExpected), 0);
    EXPECT_EQ(UploadPercent(82, kFullUploadExpected), 50);
    EXPECT_EQ(UploadPercent(164, kFullUploadExpected), 100);
    EXPECT_EQ(UploadPercent(165, kFullUploadExpected), 100);  // 100.6
    EXPECT_EQ(UploadPercent(20, kGainUploadExpected), 222);   // extra notices pass 100
}

TEST(UploadProgress, StatusLineHasTwoLowerCaseHexDigitsAtLeast)
{
    EXPECT_EQ(UploadStatusText(6), "Upload Addr. 0x06");
    EXPECT_EQ(UploadStatusText(100), "Upload Addr. 0x64");
    EXPECT_EQ(UploadStatusText(128), "Upload Addr. 0x80");
    EXPECT_EQ(UploadStatusText(0xA4), "Upload Addr. 0xa4");
}

}  // namespace
