#pragma once
// The build date as year-month-day, from the compiler's date and time texts.
#include <string>

// `buildDate` as "Mmm dd yyyy" (a blank before a one-digit day), `buildTime`
// as "hh:mm:ss". `date` becomes "%04d-%02d-%02d" (month 00 for an unknown
// abbreviation), `time` the time text unchanged.
void GetBuildDate(std::string& date, std::string& time, const std::string& buildDate = __DATE__,
                  const std::string& buildTime = __TIME__);
