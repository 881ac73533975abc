/*
 * Builds the user's text for each link event from its kind and fields. What `address`, `count` and
 * `value` mean depends on the kind, so each case reads them in its own way; an empty string means
 * there is nothing to show.
 */
#include "link/LinkEventText.h"

#include "link/LinkTexts.h"
#include "link/ModbusFrames.h"

#include <cstdio>

std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    std::string out;
    // Two hex digits and the terminating zero need three of these.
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
        // A count above zero means further damaged answers came while the message box was open;
        // the bytes shown are this event's.
        if (e.count > 0)
            return "CRC error in the answer for " + reg + " (" + std::to_string(e.count) +
                   " more while the message is open): " + HexBytes(e.bytes);
        return "CRC error in the answer for " + reg + ": " + HexBytes(e.bytes);
    case LinkEventKind::Exception:
        // Any function other than a single write is told as a read.
        return std::string("The drive refused the ") + (e.function == kFuncWriteSingle ? "write of " : "read of ") +
               reg + ": " + ExceptionName(e.code) + " (exception " + std::to_string(e.code) + ")";
    case LinkEventKind::Repeat:
        // The 10 is plain text here, equal to LinkPolicy::kMaxRetries: a change there needs one
        // here too.
        return "No answer for " + reg + ": sent again (" + std::to_string(e.count) + " of 10)";
    case LinkEventKind::LinkLost:
        return "Link lost: no answer for " + reg;
    case LinkEventKind::PortGone:
        return "The port went away (adapter unplugged?)";
    case LinkEventKind::EchoLearned:
        // A count of 0 means the link check found no echo, which gives no line.
        return e.count ? "The adapter echoes what it sends: its echo is skipped" : std::string();
    case LinkEventKind::DuplicateAnswer:
        return std::string(kDuplicateAnswerText) +
               " The link was given up: no value since its last quiet point is taken";
    case LinkEventKind::LateAfterWriteOff:
        return std::string(kLateAfterWriteOffText) + ": the link was given up";
    case LinkEventKind::SlowDrive:
        // Here `value` is the measured latency and `count` the time-out now in use, both in
        // milliseconds.
        return "The drive answers after about " + std::to_string(e.value) +
               " ms, later than the time-out: waiting up to " + std::to_string(e.count) + " ms for each answer";
    case LinkEventKind::TooSlow:
        return TooSlowText(e.count);
    case LinkEventKind::StaleWrittenOff:
        return std::to_string(e.count) + " late answer(s) for " + reg + " did not come: no longer waited for";
    case LinkEventKind::AnswerTooSoon:
        return "An answer came sooner after its request than the drive answers (another device on the line?): "
               "the link was given up, no value since its last quiet point is taken";
    case LinkEventKind::TwoDrives:
        // The address is the slave's here, not a register, so `reg` is not used.
        return "Two drives answer at address " + std::to_string(e.address) +
               ": the link was given up; give one of them another address";
    case LinkEventKind::WriteUnconfirmed:
        return "The write of " + reg + " was answered, but the link was lost before that was proven: read it back";
    case LinkEventKind::FrameReceived:
    case LinkEventKind::WriteAnswered:
    case LinkEventKind::LinkCheckAnswered:
        return {};
    }
    // Reached only by a kind outside the enumeration. The switch has no default, so a compiler
    // that warns of unhandled enumerators can point out a new kind.
    return {};
}

std::string TooSlowText(int latencyMs)
{
    // One and a half times the latency, rounded up to a full 100 ms in integer arithmetic: 430
    // gives 645, then 744 / 100 = 7, so 700. An exact 600 (from 400) stays 600.
    const int suggested = (latencyMs * 3 / 2 + 99) / 100 * 100;
    return "The drive answers after about " + std::to_string(latencyMs) +
           " ms, later than the link waits for: give a longer time-out (--timeout " + std::to_string(suggested) + ")";
}

std::string DescribeReceivedFrame(const LinkEvent& e)
{
    return "Recv [" + std::to_string(e.address) + "]: " + HexBytes(e.bytes);
}
