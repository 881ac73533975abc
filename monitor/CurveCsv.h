#pragma once
// The samples the plot shows, as CSV: a header "time_ms" and one column per
// channel that has a signal ("CN1 Real Vel"), then one row per sample
// position, the time being the position times the sample period. A channel
// with fewer samples leaves its later cells empty. Qt-free.
#include "monitor/CurveData.h"

#include <array>
#include <string>

// A CSV field as RFC 4180 wants it: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);

std::string CurvesCsv(const CCurveData& curves, const std::array<std::string, curve::kChannels>& labels,
                      int samplePeriodMs);
