/*
 * Turns the clock ticks since construction or the last Start into milliseconds, using the
 * frequency read at construction.
 */
#include "link/Stopwatch.h"

CStopwatch::CStopwatch(IClock& clock) : m_clock(clock), m_nFrequency(clock.Frequency()), m_nStart(clock.Now()) {}

void CStopwatch::Start()
{
    m_nStart = m_clock.Now();
}

double CStopwatch::ElapsedMs() const
{
    return static_cast<double>(m_clock.Now() - m_nStart) * 1000.0 / static_cast<double>(m_nFrequency);
}
