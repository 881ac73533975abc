/*
 * Checks the text IsoLocalTime makes of a time point by switching the process through three time
 * zones, and puts the zone back at the end.
 */
#include "cli/MonitorRecording.h"
#include "monitor/RecordFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The local time with its offset, so that a recording read elsewhere is
// still unambiguous.
TEST(MonitorRecording, IsoTimeIsLocalWithMillisecondsAndTheOffset)
{
    const char* before = std::getenv("TZ");
    // Copied, because setenv below may invalidate the pointer from getenv.
    const std::string saved = before ? before : "";
    struct Case {
        const char* zone;
        long long ms;
        const char* text;
    };
    // The sign in TZ is the reverse of the one printed: EST5 is five hours behind UTC, so 0.999 s
    // after the epoch is still 19:00 on the day before.
    for (const Case& c : {Case{"UTC0", 1234, "1970-01-01T00:00:01.234+00:00"},
                          Case{"IST-5:30", 86'400'000 + 5, "1970-01-02T05:30:00.005+05:30"},
                          Case{"EST5", 999, "1969-12-31T19:00:00.999-05:00"}}) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(IsoLocalTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(c.ms))), c.text)
            << c.zone;
    }
    // TZ unset and TZ empty are different settings, so the pointer decides which one is restored.
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
