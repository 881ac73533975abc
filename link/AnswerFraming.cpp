#include "link/AnswerFraming.h"

#include "link/ModbusFrames.h"

#include <cstring>

int AnswerFrameLength(const uint8_t* bytes, int have, int slave)
{
    if (have < 1)
        return 0;
    if (bytes[0] != slave)
        return -1;  // not from our drive: another one on the bus, or noise
    if (have < 2)
        return 0;
    switch (bytes[1]) {
    case kFuncReadHolding:
        if (have < 3)
            return 0;
        // One register is all the link ever asks for: any other byte count is no answer.
        return bytes[2] == 2 ? kReadAnswerLength : -1;
    case kFuncWriteSingle:
        return kRequestLength;
    case kFuncReadHolding | kExceptionFlag:
    case kFuncWriteSingle | kExceptionFlag:
        return kExceptionLength;
    default:
        return -1;
    }
}

bool FrameAnswers(const uint8_t* frame, int length, const InFlightRequest& request)
{
    const int function = frame[1];
    if (function == (request.function | kExceptionFlag))
        return length == kExceptionLength;
    if (function != request.function)
        return false;
    if (function == kFuncWriteSingle) {
        uint8_t asked[kRequestLength];
        request.Frame(asked);
        return std::memcmp(frame + 2, asked + 2, 4) == 0;
    }
    return length == kReadAnswerLength;
}
