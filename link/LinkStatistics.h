#pragma once
// Counts of what crossed the line since a link came up: exchanges, repeats,
// damaged and refused answers, unasked ones, and the answers' latencies.
// Fed from the frame tap on the link's threads; read from any thread.
#include "link/FrameTap.h"

#include <mutex>
#include <string>
#include <vector>

struct LinkCounts {
    int requests = 0;  // first sends
    int repeats = 0;
    int answers = 0;  // taken, refusals included
    int exceptions = 0;
    int crcErrors = 0;
    int unasked = 0;
    double latencyMinMs = 0.0;  // of the answers taken to requests sent once
    double latencyMedianMs = 0.0;
    double latencyMaxMs = 0.0;
    int latencies = 0;
};

class CLinkStatistics {
public:
    void Note(const TappedFrame& frame);
    void Clear();
    LinkCounts Counts() const;

private:
    // Enough for hours at full speed; later latencies still count in min/max.
    static constexpr size_t kKeptLatencies = 1 << 20;

    mutable std::mutex m_lock;
    LinkCounts m_counts;
    std::vector<double> m_latencies;
};

// "31 exchanges, 0 repeats, 0 CRC errors, 0 exceptions, 0 unasked answers;
// latency min 0.3, median 0.4, max 1.2 ms".
std::string LinkCountsText(const LinkCounts& c);
