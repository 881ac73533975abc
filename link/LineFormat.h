#pragma once
// The line's character format beside its baud rate: 8 data bits always,
// parity none, even or odd, one or two stop bits. Modbus RTU's default is
// 8E1; many drives run 8N1 (this program's default) or 8N2.
#include <string>

inline constexpr int kParityNone = 0;  // codes as SerialLine::ApplyFraming takes them
inline constexpr int kParityOdd = 1;
inline constexpr int kParityEven = 2;

struct LineFormat {
    int parity = kParityNone;
    int stopBits = 1;  // 1 or 2

    bool operator==(const LineFormat&) const = default;
};

// "none", "even", "odd" (any case, or N, E, O); false for anything else.
bool ParseParity(const std::string& text, int& parity);
// "none", "even", "odd".
const char* ParityName(int parity);
// "8N1", "8E1", "8O2", ...
std::string LineFormatName(const LineFormat& format);
// "8N1" and the like back into a format (any case); false for anything else.
bool ParseLineFormatName(const std::string& text, LineFormat& format);
// The stop-bits code of SerialLine::ApplyFraming: 0 for one, 2 for two.
inline int StopBitsCode(int stopBits)
{
    return stopBits == 2 ? 2 : 0;
}
