/*
 * Turns each tapped frame into one line of text and writes it to the chosen stream. Note stamps
 * the frame with the time since construction, Line joins that time, an arrow, the bytes in hex and
 * a description by kind, and Note writes the result. Only the write and flush are under the lock,
 * since the text is built from the caller's frame alone.
 */
#include "cli/WireTrace.h"

#include "link/ModbusFrames.h"

namespace {

std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

std::string What(const TappedFrame& f)
{
    // Stays empty for a negative latency, so such a frame shows no time.
    char latency[48] = "";
    if (f.latencyMs >= 0.0)
        std::snprintf(latency, sizeof latency, " in %.2f ms", f.latencyMs);
    const std::string reg = std::to_string(f.address);
    // The first send is number 1 and gets no suffix; send 3 reads ", repeat 2".
    const std::string repeat = f.send > 1 ? ", repeat " + std::to_string(f.send - 1) : "";
    switch (f.kind) {
    case TappedFrame::Kind::Request: {
        // The size test keeps a frame shorter than two bytes from being indexed; it is shown as a
        // read.
        const bool write = f.bytes.size() > 1 && f.bytes[1] == kFuncWriteSingle;
        return std::string(write ? "write " : "read ") + reg + repeat;
    }
    case TappedFrame::Kind::Answer:
        return reg + latency + repeat;
    case TappedFrame::Kind::Exception: {
        char code[32];
        std::snprintf(code, sizeof code, "exception %02X", f.bytes.size() > 2 ? f.bytes[2] : 0);
        return reg + " " + code + latency + repeat;
    }
    case TappedFrame::Kind::Damaged:
        return reg + " CRC error" + repeat;
    case TappedFrame::Kind::Unasked:
        return std::string("unasked answer") + latency + ", after the request for " + reg;
    }
    return "";
}

}  // namespace

std::string CWireTrace::Line(const TappedFrame& frame, double ms)
{
    char time[32];
    std::snprintf(time, sizeof time, "%10.3f", ms);
    const char* arrow = frame.kind == TappedFrame::Kind::Request ? "->" : "<-";
    return std::string("ardelctl: ") + time + " " + arrow + " " + Hex(frame.bytes) + "  " + What(frame) + "\n";
}

void CWireTrace::Note(const TappedFrame& frame)
{
    // Taken before the lock, so waiting for another thread's line does not add to the time.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    const std::string line = Line(frame, ms);
    std::lock_guard<std::mutex> guard(m_lock);
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fflush(m_out);
}
