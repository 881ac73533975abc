#pragma once
// Frame helpers shared by the simulated drive's tests.
#include "link/ModbusFrames.h"

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> WithCrc(std::vector<uint8_t> body)
{
    uint16_t crc = CalcCrc16(body.data(), static_cast<uint16_t>(body.size()));
    body.push_back(static_cast<uint8_t>(crc & 0xFF));
    body.push_back(static_cast<uint8_t>(crc >> 8));
    return body;
}
