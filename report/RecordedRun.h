#pragma once
// A recorded monitor run read back from its CSV file, as the programs write
// them: `ardelctl monitor` ("time_ms" and the signals' names), its --output
// and the window's recording ("time", "time_ms", the signals, in the window
// with their channel: "CN1 Real Pos"), the plot's "Save curves as CSV..."
// and the analysis view's "Export range as CSV..." (a time column per
// channel: "CN1 time_ms"). Every fault is gathered before anything is used.
// Qt-free.
#include "link/MonitorSignal.h"
#include "monitor/StepFigures.h"

#include <cstddef>
#include <string>
#include <vector>

// A recording of half an hour at 10 ms is a few MB; far more is no recording.
inline constexpr std::size_t kMaxRecordedRunBytes = 64 * 1024 * 1024;

struct RecordedSignal {
    MonitorSignal signal = MonitorSignal::None;
    std::vector<TimedValue> samples;  // in time order; an empty cell is no sample
};

struct RecordedRun {
    std::vector<RecordedSignal> signals;  // in column order, each signal once
    std::size_t rows = 0;

    const RecordedSignal* Find(MonitorSignal signal) const;
};

// Parses `text`; false with one line per fault ("line 4: ...") when it is
// not such a recording, or holds no command beside its actual signal (a pair
// whose step figures can be measured).
bool ParseRecordedRun(const std::string& text, RecordedRun& out, std::vector<std::string>& errors);

// The regular file at `path`, read whole (up to kMaxRecordedRunBytes) and
// parsed; the errors name the path.
bool LoadRecordedRun(const std::string& path, RecordedRun& out, std::vector<std::string>& errors);
