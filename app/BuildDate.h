#pragma once
// The build date as year-month-day. A package build sets SOURCE_DATE_EPOCH
// (dpkg-buildpackage takes it from debian/changelog) and the date comes from
// it, so that two builds of one tree give the same program; other builds show
// the day the compiler ran.
#include <cstdint>
#include <string>

// The build's date and time in the compiler's forms: "Mmm dd yyyy" (a blank
// before a one-digit day) and "hh:mm:ss", in UTC for SOURCE_DATE_EPOCH.
std::string BuildDateText();
std::string BuildTimeText();

// `epoch` (seconds since 1970-01-01 00:00 UTC) in those two forms.
void EpochDateTexts(std::int64_t epoch, std::string& dateText, std::string& timeText);

// `buildDate` as "Mmm dd yyyy", `buildTime` as "hh:mm:ss". `date` becomes
// "%04d-%02d-%02d" (month 00 for an unknown abbreviation), `time` the time
// text unchanged.
void GetBuildDate(std::string& date, std::string& time, const std::string& buildDate = BuildDateText(),
                  const std::string& buildTime = BuildTimeText());
