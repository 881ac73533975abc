/*
 * Tallies tapped frames by kind and turns the tallies into one line of text. Note() adds each
 * frame under the lock, and Counts() copies the totals under the same lock, so a reader gets
 * figures that belong together. The median is worked out only in that copy; minimum and maximum
 * are kept up to date as answers come in.
 */
#include "link/LinkStatistics.h"

#include <algorithm>
#include <cstdio>

void CLinkStatistics::Note(const TappedFrame& frame)
{
    std::lock_guard<std::mutex> guard(m_lock);
    switch (frame.kind) {
    case TappedFrame::Kind::Request:
        if (frame.send > 1)
            ++m_counts.repeats;
        else
            ++m_counts.requests;
        return;
    case TappedFrame::Kind::Exception:
        // A refusal is an answer too, so it falls through: one exception raises both counts and
        // may add a latency.
        ++m_counts.exceptions;
        [[fallthrough]];
    case TappedFrame::Kind::Answer:
        ++m_counts.answers;
        // Answers to repeated requests are left out, as it is uncertain which send they belong to.
        if (frame.send == 1 && frame.latencyMs >= 0.0) {
            const double ms = frame.latencyMs;
            if (m_counts.latencies == 0 || ms < m_counts.latencyMinMs)
                m_counts.latencyMinMs = ms;
            if (m_counts.latencies == 0 || ms > m_counts.latencyMaxMs)
                m_counts.latencyMaxMs = ms;
            ++m_counts.latencies;
            // Once the store is full the median rests on the first 1048576 latencies.
            if (m_latencies.size() < kKeptLatencies)
                m_latencies.push_back(ms);
        }
        return;
    case TappedFrame::Kind::Damaged:
        ++m_counts.crcErrors;
        return;
    case TappedFrame::Kind::Unasked:
        ++m_counts.unasked;
        return;
    }
}

void CLinkStatistics::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_counts = {};
    m_latencies.clear();
}

LinkCounts CLinkStatistics::Counts() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    LinkCounts c = m_counts;
    if (!m_latencies.empty()) {
        // Works on a copy because nth_element reorders its range and the method is const. With
        // four latencies the middle index is 2, so the third smallest is reported, not an average.
        std::vector<double> sorted = m_latencies;
        const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
        std::nth_element(sorted.begin(), middle, sorted.end());
        c.latencyMedianMs = *middle;
    }
    return c;
}

std::string LinkCountsText(const LinkCounts& c)
{
    auto counted = [](int n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = counted(c.answers, "exchange", "exchanges") + ", " + counted(c.repeats, "repeat", "repeats") +
                       ", " + counted(c.crcErrors, "CRC error", "CRC errors") + ", " +
                       counted(c.exceptions, "exception", "exceptions") + ", " +
                       counted(c.unasked, "unasked answer", "unasked answers");
    if (c.latencies > 0) {
        char figures[96];
        std::snprintf(figures, sizeof figures, "; latency min %.1f, median %.1f, max %.1f ms", c.latencyMinMs,
                      c.latencyMedianMs, c.latencyMaxMs);
        text += figures;
    }
    return text;
}
