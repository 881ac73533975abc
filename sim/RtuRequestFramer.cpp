/*
 * Collects received bytes in one buffer and cuts frames off its front once length and CRC agree.
 * Feed appends and lets Extract take out what is complete; a pause longer than the silence first
 * ends the partial frame. m_times holds one arrival time for each byte of m_bytes, so the two must
 * change together. The caller should also call EndOfSilence at the deadline, or a frame without a
 * length rule waits for the next bytes.
 */
#include "sim/RtuRequestFramer.h"

#include "link/ModbusFrames.h"

size_t RtuRequestFramer::RequiredLength(size_t offset) const
{
    const size_t have = m_bytes.size() - offset;
    if (have < 2)
        return 0;
    switch (m_bytes[offset + 1]) {
    case kFuncReadHolding:
    case kFuncWriteSingle:
        return 8;
    case kFuncWriteMultiple:
        // Address, function, start, quantity, byte count and CRC take 9 bytes; with 4 data bytes
        // the request needs 13.
        return have < 7 ? 0 : 9 + m_bytes[offset + 6];
    default:
        return 0;
    }
}

bool RtuRequestFramer::CrcGood(size_t offset, size_t length) const
{
    // Run over a frame together with its own CRC bytes, the CRC comes out as 0.
    return length >= 4 && CalcCrc16(m_bytes.data() + offset, static_cast<uint16_t>(length)) == 0;
}

void RtuRequestFramer::Drop(size_t count)
{
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + count);
    m_times.erase(m_times.begin(), m_times.begin() + count);
}

std::vector<RtuFrame> RtuRequestFramer::Feed(const uint8_t* data, size_t n, int64_t nowNs)
{
    std::vector<RtuFrame> out;
    if (n == 0)
        return out;
    if (HasPartial() && nowNs - m_lastNs > m_silenceNs)
        out = EndOfSilence();
    m_bytes.insert(m_bytes.end(), data, data + n);
    m_times.insert(m_times.end(), n, nowNs);
    m_lastNs = nowNs;
    Extract(out);
    return out;
}

void RtuRequestFramer::Extract(std::vector<RtuFrame>& out)
{
    while (m_bytes.size() >= 2) {
        const size_t need = RequiredLength(0);
        if (need != 0) {
            if (m_bytes.size() < need)
                return;
            if (CrcGood(0, need)) {
                out.push_back({std::vector<uint8_t>(m_bytes.begin(), m_bytes.begin() + need), m_times[0]});
                Drop(need);
            } else {
                Drop(1);  // not a frame start after all: look one byte further
            }
            continue;
        }
        if (m_bytes[1] != kFuncWriteMultiple) {
            // No length rule here: a frame of a known function further on means the
            // bytes before it were garbage.
            for (size_t k = 1; k + 2 <= m_bytes.size(); ++k) {
                size_t len = RequiredLength(k);
                if (len != 0 && k + len <= m_bytes.size() && CrcGood(k, len)) {
                    Drop(k);
                    break;
                }
            }
            // Nothing usable was found further on: wait for more bytes, keeping at most the last
            // kMaxFrame.
            if (RequiredLength(0) == 0) {
                if (m_bytes.size() > kMaxFrame)
                    Drop(m_bytes.size() - kMaxFrame);
                return;
            }
            continue;
        }
        return;  // function 16 still waiting for its byte count
    }
}

std::vector<RtuFrame> RtuRequestFramer::EndOfSilence()
{
    std::vector<RtuFrame> out;
    // Only the silence marks the end here, so the whole buffer has to check as one frame.
    if (m_bytes.size() >= 2 && RequiredLength(0) == 0 && m_bytes[1] != kFuncWriteMultiple && CrcGood(0, m_bytes.size()))
        out.push_back({m_bytes, m_times.empty() ? 0 : m_times[0]});
    m_bytes.clear();
    m_times.clear();
    return out;
}
