#pragma once
// What the link needs of the port in use: send a request, take the answer bytes.
#include "link/ModbusFrames.h"

constexpr int kRxBufferSize = 1000;  // the port's input buffer and the answer buffer

class IDrivePort : public IFrameSender {
public:
    // Moves every byte received since the last call into dest (room for
    // kRxBufferSize bytes); returns how many.
    virtual int TakeReceived(uint8_t* dest) = 0;
    // Drops whatever the port and its driver hold, received or arriving now.
    virtual void DiscardReceived() {}
    // The device went away (an adapter pulled out, the far end of a
    // pseudo-terminal closed): nothing will pass through this port again.
    virtual bool HungUp() const { return false; }
};
