#pragma once
// What the link needs of the port in use: send a request, take the answer bytes.
#include "link/ModbusFrames.h"

constexpr int kRxBufferSize = 1000;  // the port's input buffer and the answer buffer

class IDrivePort : public IFrameSender {
public:
    // Moves every byte received since the last call into dest (room for
    // kRxBufferSize bytes); returns how many.
    virtual int TakeReceived(uint8_t* dest) = 0;
};
