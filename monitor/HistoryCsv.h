#pragma once
// The history between cursors A and B as CSV: for each channel a time column
// and a value column ("CN1 time_ms", "CN1 Real Vel"), since the channels'
// samples arrive a few milliseconds apart; then one row per sample position.
// Each channel writes the samples history::SamplesBetween gives it, the ones
// the analysis view's readings are made of. A channel with fewer samples in
// the range leaves its later cells empty. Qt-free.
#include "monitor/SampleHistory.h"

#include <string>
#include <vector>

struct HistoryCsvChannel {
    int channel;        // 0 to 3 for CN1 to CN4
    std::string label;  // the signal's display name
    const CSampleHistory::Series* series;
};

std::string HistoryRangeCsv(const std::vector<HistoryCsvChannel>& channels, double aMs, double bMs);
