// Fuzz target for the simulated drive's request framer: arbitrary bytes at
// arbitrary times. Every frame it gives out has a good CRC and fits a frame.
#include "link/ModbusFrames.h"
#include "sim/RtuRequestFramer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(const std::vector<RtuFrame>& frames)
{
    for (const RtuFrame& f : frames) {
        if (f.bytes.size() < 4 || f.bytes.size() > RtuRequestFramer::kMaxFrame ||
            CalcCrc16(f.bytes.data(), static_cast<uint16_t>(f.bytes.size())) != 0) {
            std::fprintf(stderr, "framer: a frame of %zu bytes without a good CRC\n", f.bytes.size());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtuRequestFramer framer;
    int64_t now = 0;
    size_t pos = 0;
    while (pos < size) {
        const uint8_t control = data[pos++];
        now += (control & 0x0F) * 250'000;  // 0 to 3.75 ms between chunks
        if (control & 0x80) {
            if (framer.HasPartial() && now >= framer.SilenceDeadline())
                Check(framer.EndOfSilence());
            continue;
        }
        const size_t n = std::min<size_t>((control >> 4) & 0x07, size - pos) * 4;
        const size_t take = std::min(n, size - pos);
        Check(framer.Feed(data + pos, take, now));
        pos += take;
    }
    Check(framer.EndOfSilence());
    return 0;
}
