/*
 * Turns a count of answers into a percentage and an address into a status line.
 */
#include "params/UploadProgress.h"

#include "params/ParamsTexts.h"

#include <cstdio>

int UploadPercent(int answers, int expected)
{
    // Keeps the divisor below at 1 or more.
    if (expected <= 1)
        return 100;
    // With 10 expected, 4 answers give 4 / 9 x 100 = 44.4, shown as 44.
    return static_cast<int>(static_cast<double>(answers) / static_cast<double>(expected - 1) * 100.0);
}

std::string UploadStatusText(int address)
{
    char text[32];
    std::snprintf(text, sizeof text, kUploadStatusFormat, static_cast<unsigned>(address));
    return text;
}
