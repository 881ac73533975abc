/*
 * Produces the build's date and time as text and rewrites the date as year-month-day. A configured
 * epoch goes through EpochDateTexts, otherwise the compiler's macros supply both texts;
 * GetBuildDate takes either source, as both have the same layout.
 */
#include "app/BuildDate.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Indexed by tm_mon (0 to 11) and searched by GetBuildDate, so the order matters.
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The integer value of `text` as atoi reads it (leading blanks allowed).
int IntegerOf(const std::string& text)
{
    return std::atoi(text.c_str());
}

}  // namespace

void EpochDateTexts(std::int64_t epoch, std::string& dateText, std::string& timeText)
{
    const std::time_t seconds = static_cast<std::time_t>(epoch);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    // "%2d" pads the day with a blank as __DATE__ does: epoch 0 gives "Jan  1 1970", keeping the
    // positions GetBuildDate cuts at.
    std::snprintf(text, sizeof text, "%s %2d %04d", kMonths[utc.tm_mon], utc.tm_mday, utc.tm_year + 1900);
    dateText = text;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", utc.tm_hour, utc.tm_min, utc.tm_sec);
    timeText = text;
}

// ARDEL_SOURCE_DATE_EPOCH is defined for this file when the build was
// configured with SOURCE_DATE_EPOCH set (packaging/CMakeLists.txt).
#ifdef ARDEL_SOURCE_DATE_EPOCH
std::string BuildDateText()
{
    std::string date, time;
    EpochDateTexts(ARDEL_SOURCE_DATE_EPOCH, date, time);
    return date;
}

std::string BuildTimeText()
{
    std::string date, time;
    EpochDateTexts(ARDEL_SOURCE_DATE_EPOCH, date, time);
    return time;
}
#else
std::string BuildDateText()
{
    return __DATE__;
}

std::string BuildTimeText()
{
    return __TIME__;
}
#endif

void GetBuildDate(std::string& date, std::string& time, const std::string& buildDate, const std::string& buildTime)
{
    int month = 0;
    const std::string abbreviation = buildDate.substr(0, 3);
    for (int i = 0; i < 12; ++i) {
        if (abbreviation == kMonths[i]) {
            month = i + 1;
            break;
        }
    }
    // "Jan  5 2024" yields " 5" here and "2024" below, hence "2024-01-05". The size checks keep
    // substr from throwing on short text; the part then becomes 0.
    const int day = buildDate.size() >= 6 ? IntegerOf(buildDate.substr(4, 2)) : 0;
    const int year = buildDate.size() >= 4 ? IntegerOf(buildDate.substr(buildDate.size() - 4)) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    date = text;
    time = buildTime;
}
