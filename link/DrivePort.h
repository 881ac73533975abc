#pragma once
// What the link needs of the port in use: send a request, take the answer bytes.
#include "link/ModbusFrames.h"

#include <cstdint>

constexpr int kRxBufferSize = 1000;  // the port's input buffer and the answer buffer

// The tag of a received byte: the serial of the last send that the port was
// told of (NoteSend) before the byte arrived. A byte tagged s arrived after
// send s and before send s + 1, so it can answer send s or an earlier one,
// never a later one. kUntagged: the port does not know (taken as arriving now).
constexpr uint32_t kUntagged = 0xFFFFFFFFu;

class IDrivePort : public IFrameSender {
public:
    // Moves every byte received since the last call into dest (room for
    // kRxBufferSize bytes); returns how many.
    virtual int TakeReceived(uint8_t* dest) = 0;
    // The same with each byte's tag in `tags` (room for kRxBufferSize).
    virtual int TakeReceived(uint8_t* dest, uint32_t* tags)
    {
        const int n = TakeReceived(dest);
        for (int i = 0; i < n; ++i)
            tags[i] = kUntagged;
        return n;
    }
    // Called just before the frame of send `serial` goes out: bytes received
    // from now on are tagged with it. Bytes that arrived before (those the
    // port's thread has read, and those the system still holds unread) keep
    // the tag of the send before.
    virtual void NoteSend(uint32_t serial) {}
    // Drops whatever the port and its driver hold, received or arriving now.
    virtual void DiscardReceived() {}
    // The device went away (an adapter pulled out, the far end of a
    // pseudo-terminal closed): nothing will pass through this port again.
    virtual bool HungUp() const { return false; }
    // A real line (not a pseudo-terminal): its bytes take their wire time.
    virtual bool IsWire() const { return false; }
};
