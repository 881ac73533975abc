#pragma once
// Every request the link sends and every answer it receives, as it happens:
// what a wire trace prints and the link's statistics count. Called on the
// link's threads (the worker for requests, the port's thread for answers);
// set before the link is opened, and quick and thread-safe in itself.
#include <cstdint>
#include <functional>
#include <vector>

struct TappedFrame {
    enum class Kind {
        Request,    // a request sent (send > 1: a repeat)
        Answer,     // an answer taken for the request in flight
        Exception,  // ... the drive refused it (function | 0x80)
        Damaged,    // an answer to the latest send that failed its CRC
        Unasked,    // an answer nothing was waiting for (the link is given up)
    };
    Kind kind = Kind::Request;
    std::vector<uint8_t> bytes;
    int address = -1;         // the register the request is for
    int send = 1;             // 1 for the first send of a request, 2 for its first repeat, ...
    double latencyMs = -1.0;  // an answer's: from its request's latest send to its last byte
};

using FrameTap = std::function<void(const TappedFrame&)>;
