/*
 * Keeps each channel's latest samples with their statistics, and the signals that decide which
 * channels are shown; sample updates advance the revision, signal changes do not.
 */
#include "monitor/CurveData.h"

void CCurveData::UpdateChannel(const int32_t* samples, int count, int32_t* maxOut, int32_t* minOut, int32_t* averageOut,
                               int channel)
{
    if (channel < 0 || channel >= curve::kChannels || count < 1)
        return;
    // Samples past the capacity are dropped, and the statistics cover only those kept.
    if (count > kCapacity)
        count = kCapacity;
    m_bHasData = true;
    m_nCount[channel] = count;
    int32_t* copy = m_aSamples[channel];
    // 64 bits wide, since 1000 large samples can overflow 32.
    int64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        const int32_t v = samples[i];
        copy[i] = v;
        sum += v;
        // The first sample seeds both extremes, so none linger from the previous buffer.
        if (i == 0) {
            m_nMax[channel] = v;
            m_nMin[channel] = v;
        } else if (v > m_nMax[channel]) {
            m_nMax[channel] = v;
        } else if (v < m_nMin[channel]) {
            m_nMin[channel] = v;
        }
    }
    maxOut[channel] = m_nMax[channel];
    minOut[channel] = m_nMin[channel];
    averageOut[channel] = static_cast<int32_t>(sum / count);
    ++m_nRevision;
}

void CCurveData::SetChannelSignal(int channel, int signal)
{
    if (channel < 0 || channel >= curve::kChannels)
        return;
    m_nSignal[channel] = signal;
    m_nScaleMode[channel] = static_cast<int>(SignalAt(signal).scale);
    // Recounted over all channels, so setting one twice cannot count it double.
    int active = 0;
    for (int s : m_nSignal)
        active += s > 0 ? 1 : 0;
    m_nActiveChannels = active;
}

int CCurveData::ShownChannel(int k) const
{
    int seen = 0;
    for (int c = 0; c < curve::kChannels; ++c) {
        // With signals {5, 0, 7, 0}, k = 2 returns channel 2 and k = 3 finds none.
        if (m_nSignal[c] > 0 && ++seen == k)
            return c;
    }
    return -1;
}
