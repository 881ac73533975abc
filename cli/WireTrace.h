#pragma once
// ardelctl --verbose: each frame the link sends and receives, on standard
// error as it happens, with the time since the session began, the register,
// the send's number and an answer's latency:
//   ardelctl:   12.345 -> 01 03 00 40 00 01 85 DE  read 64
//   ardelctl:   14.502 <- 01 03 02 00 07 F9 86  64 in 2.16 ms
// Lines come from the link's threads; each is written whole.
#include "link/FrameTap.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

class CWireTrace {
public:
    explicit CWireTrace(std::FILE* out = stderr) : m_out(out) {}
    void Note(const TappedFrame& frame);
    // One line for `frame` at `ms` since the start (what Note writes).
    static std::string Line(const TappedFrame& frame, double ms);

private:
    std::FILE* m_out;
    std::mutex m_lock;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};
