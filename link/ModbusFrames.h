#pragma once
// The bytes on the wire: CRC-16/MODBUS, the two requests the system sends
// (read one holding register, write one register) and the rules by which an
// answer is known to be complete and valid.
#include "link/DriveRegisters.h"

#include <cstdint>

constexpr int kFuncReadHolding = 3;
constexpr int kFuncWriteSingle = 6;
constexpr int kFuncWriteMultiple = 16;

// Complete length while none is known; no answer reaches it.
constexpr int kNoCompleteLength = 10000;

uint16_t CalcCrc16(const uint8_t* data, uint16_t length);

// Where requests go: appends the CRC to the `length` bytes at `data` (which has
// room for two more) and transmits. Called on the poll worker.
class IFrameSender {
public:
    virtual ~IFrameSender() = default;
    virtual void SendFrame(uint8_t* data, int length) = 0;
};

// Lay out the first six bytes of the request and hand them to `port`.
// A null port sends nothing.
// `slave` is the drive's address.
void BuildReadRequest(int address, IFrameSender* port, int slave = kSlaveAddress);
void BuildWriteRequest(int value, int address, IFrameSender* port, int slave = kSlaveAddress);
// Function 3: read of `address` (value ignored); 6: write of the low 16 bits of
// `value`; anything else sends nothing.
void SendRequest(int value, int address, int function, IFrameSender* port, int slave = kSlaveAddress);

// CRC over all n bytes, CRC included, is 0.
bool IsAnswerValid(const uint8_t* answer, int n);
// First register word of a function 3 answer (bytes 3 and 4).
uint16_t AnswerValue(const uint8_t* answer);

// Time on the wire at `baud` (11 bits a character: start, 8 data, parity or
// a second stop bit, stop).
double WireTimeMs(int bytes, int baud);
// The RTU inter-frame silence t3.5: 3.5 character times, fixed at 1.75 ms
// above 19200 baud.
double InterFrameGapMs(int baud);
