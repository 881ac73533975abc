#pragma once
// The words in which a link event is told to the user: the program's message
// line and ardelctl say the same. Qt-free.
#include "link/LinkEvents.h"

#include <string>

// The line for an event the user should know of; empty for those that are
// shown only on request (a frame received) or not at all.
std::string DescribeLinkEvent(const LinkEvent& e);
// Why the link was given up for a drive answering after `latencyMs`, with the
// --timeout that would serve it.
std::string TooSlowText(int latencyMs);
// "Recv [64]: 01 03 02 00 64 B9 AF": a received frame with its register.
std::string DescribeReceivedFrame(const LinkEvent& e);
// The bytes in hex, separated by blanks.
std::string HexBytes(const std::vector<uint8_t>& bytes);
