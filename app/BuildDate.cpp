/*
 * Rebuilds the compiler's date text in numeric, sortable form and passes the time through.
 */
#include "app/BuildDate.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The integer value of `text` as atoi reads it (leading blanks allowed).
int IntegerOf(const std::string& text)
{
    return std::atoi(text.c_str());
}

}  // namespace

void GetBuildDate(std::string& date, std::string& time, const std::string& buildDate,
                  const std::string& buildTime)
{
    int month = 0;
    const std::string abbreviation = buildDate.substr(0, 3);
    for (int i = 0; i < 12; ++i) {
        if (abbreviation == kMonths[i]) {
            month = i + 1;
            break;
        }
    }
    // The day sits at offset 4, two characters wide; " 7" reads as 7 because atoi skips the blank.
    // The size checks keep substr from throwing on short text, which gives 0 instead.
    const int day = buildDate.size() >= 6 ? IntegerOf(buildDate.substr(4, 2)) : 0;
    const int year = buildDate.size() >= 4 ? IntegerOf(buildDate.substr(buildDate.size() - 4)) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    date = text;
    time = buildTime;
}
