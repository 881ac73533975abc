#pragma once
// What happens on the line that a person watching it should know of: the
// receive handling reports answers that were refused or damaged and the
// frames it took, the scheduler its repeats and a lost link. Qt-free.
// With the bool and enum results of its calls these are how the link reports
// what went wrong: nothing in link/ throws (docs/developing.md, "How failures travel").
#include <cstdint>
#include <functional>
#include <vector>

enum class LinkEventKind : int {
    FrameReceived = 0,       // a complete answer was taken (bytes, address)
    CrcError = 1,            // an answer failed its CRC (bytes; count while a box is open)
    Exception = 2,           // the drive refused the request (address, function, code)
    WriteAnswered = 3,       // the drive confirmed a write (address, value)
    Repeat = 4,              // a request went unanswered and is sent again (address, count)
    LinkLost = 5,            // the scheduler gave up (address)
    PortGone = 6,            // the port's device went away
    EchoLearned = 7,         // the link check found whether the line echoes (count: 1 echo, 0 none)
    DuplicateAnswer = 8,     // an answer came that no send was waiting for: the link was given up
    LateAfterWriteOff = 9,   // an answer came after the link had stopped waiting for it: given up
    SlowDrive = 10,          // the drive answers later than the time-out: the link waits longer
                             // (value: the latency measured, count: the time-out now, both in ms)
    TooSlow = 11,            // ... later than the link will wait: given up (value: the latency in ms)
    StaleWrittenOff = 12,    // late answers that never came were given up after a silence (count)
    AnswerTooSoon = 13,      // an answer came sooner after its request than the drive can answer: given up
    TwoDrives = 14,          // a second answer to the link check: two drives at one address (address: the slave)
    LinkCheckAnswered = 15,  // the link check's answer was taken, not yet proven (count: 1 the line echoes)
    WriteUnconfirmed = 16,   // the drive answered a write, but the link was lost before that was proven
};

struct LinkEvent {
    LinkEventKind kind = LinkEventKind::FrameReceived;
    int address = 0;
    int function = 0;
    int code = 0;   // exception code
    int value = 0;  // a write's value
    int count = 0;
    std::vector<uint8_t> bytes;
};

using LinkEventHook = std::function<void(const LinkEvent&)>;

// "illegal function" and the other standard names of exception codes 1 to 4;
// "exception N" for any other.
const char* ExceptionName(int code);
