#pragma once
// The shapes of the answers the link can get (a one-register read, a write's
// echo, an exception), found at the front of gathered bytes.
#include "link/LinkState.h"

#include <cstdint>

inline constexpr int kRequestLength = 8;
inline constexpr int kExceptionLength = 5;
inline constexpr int kExceptionFlag = 0x80;
inline constexpr int kReadAnswerLength = 7;  // one register: byte count 2

// Length of the answer-shaped frame at `bytes` (`have` bytes gathered) from
// `slave`: > 0 when known, 0 when more bytes are needed, -1 when the first
// byte cannot start one.
int AnswerFrameLength(const uint8_t* bytes, int have, int slave);

// The frame of `length` bytes answers `request` by its shape and content:
// an exception to its function, a read answer of one register, or a write's
// answer repeating its address and value.
bool FrameAnswers(const uint8_t* frame, int length, const InFlightRequest& request);
