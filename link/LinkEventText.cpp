#include "link/LinkEventText.h"

#include "link/ModbusFrames.h"

#include <cstdio>

std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char hex[4];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        if (!out.empty())
            out += ' ';
        out += hex;
    }
    return out;
}

std::string DescribeLinkEvent(const LinkEvent& e)
{
    const std::string reg = "register " + std::to_string(e.address);
    switch (e.kind) {
    case LinkEventKind::CrcError:
        if (e.count > 0)
            return "CRC error in the answer for " + reg + " (" + std::to_string(e.count) +
                   " more while the message is open): " + HexBytes(e.bytes);
        return "CRC error in the answer for " + reg + ": " + HexBytes(e.bytes);
    case LinkEventKind::Exception:
        return std::string("The drive refused the ") + (e.function == kFuncWriteSingle ? "write of " : "read of ") +
               reg + ": " + ExceptionName(e.code) + " (exception " + std::to_string(e.code) + ")";
    case LinkEventKind::Repeat:
        return "No answer for " + reg + ": sent again (" + std::to_string(e.count) + " of 10)";
    case LinkEventKind::LinkLost:
        return "Link lost: no answer for " + reg;
    case LinkEventKind::PortGone:
        return "The port went away (adapter unplugged?)";
    case LinkEventKind::EchoLearned:
        return e.count ? "The adapter echoes what it sends: its echo is skipped" : std::string();
    case LinkEventKind::FrameReceived:
    case LinkEventKind::WriteAnswered:
        return {};
    }
    return {};
}

std::string DescribeReceivedFrame(const LinkEvent& e)
{
    return "Recv [" + std::to_string(e.address) + "]: " + HexBytes(e.bytes);
}
