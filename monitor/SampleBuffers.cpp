/*
 * Keeps each signal's latest samples by shifting a full buffer down one place; signals outside 1
 * to 19 are ignored.
 */
#include "monitor/SampleBuffers.h"

#include <algorithm>

void CSampleBuffers::Append(int signal, int32_t value, int points)
{
    if (signal < 1 || signal >= kBuffers)
        return;
    points = std::clamp(points, 1, kCapacity);
    int32_t* buf = m_aSignalBuf[signal];
    int32_t& count = m_nSignalCount[signal];
    if (count == points)
        std::copy(buf + 1, buf + points, buf);
    count = std::min(count + 1, points);
    buf[count - 1] = value;
}
