#pragma once
// Cuts the byte stream a slave receives into request frames: by the length the
// function code implies and by the inter-frame silence, so that garbage, a
// truncated frame or a frame for another slave never wedges the slave.
#include <cstddef>
#include <cstdint>
#include <vector>

struct RtuFrame {
    std::vector<uint8_t> bytes;
    int64_t startNs = 0;  // arrival of the first byte
};

class RtuRequestFramer {
public:
    static constexpr size_t kMaxFrame = 260;

    // Bytes further apart than this start a new frame.
    void SetSilenceNs(int64_t ns) { m_silenceNs = ns; }
    int64_t SilenceNs() const { return m_silenceNs; }

    // Bytes received at `nowNs` (a steady clock). Returns the frames they complete,
    // each with a good CRC.
    std::vector<RtuFrame> Feed(const uint8_t* data, size_t n, int64_t nowNs);

    // The line has been silent since SilenceDeadline(): the partial frame ends. A frame
    // of a function without a length rule comes out here when its CRC is good.
    std::vector<RtuFrame> EndOfSilence();

    bool HasPartial() const { return !m_bytes.empty(); }
    int64_t SilenceDeadline() const { return m_lastNs + m_silenceNs; }

private:
    // 0: not known yet (or never, for a function without a length rule).
    size_t RequiredLength(size_t offset) const;
    bool CrcGood(size_t offset, size_t length) const;
    void Drop(size_t count);
    void Extract(std::vector<RtuFrame>& out);

    std::vector<uint8_t> m_bytes;
    std::vector<int64_t> m_times;
    int64_t m_lastNs = 0;
    int64_t m_silenceNs = 2'000'000;
};
