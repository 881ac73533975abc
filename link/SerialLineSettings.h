#pragma once
// Line settings of an open tty, through termios2 so that any baud rate (56000
// too) can be set. Kept apart from <termios.h>, whose definitions clash with
// the kernel's termios2.
#include <cstdint>

namespace SerialLine {

enum class Result {
    Ok,
    ReadFailed,  // the current settings could not be read
    Refused,     // the arguments are not a valid line or the device refused them
};

// Raw 8-bit line (no echo, no canonical input, no output processing, no
// software or hardware flow control), CLOCAL | CREAD, the given baud rate for
// both directions, data bits 5 to 8, parity code 0 none, 1 odd, 2 even,
// 3 mark, 4 space, stop-bits code 0 one, 2 two. Nothing is changed when the
// arguments are not valid.
Result ApplyFraming(int fd, int baud, int parity, int byteSize, int stopBits);

// A read returns at once with what has arrived (VMIN 0, VTIME 0).
bool ApplyImmediateReads(int fd);

// DTR and RTS control codes (0 disable, 1 enable, 2 handshake, 3 toggle) of a
// line-control mode: 0 handshake, 1 enable, 2 disable, any other m: m & 3.
int LineControlCode(int lineMode);

// Drives DTR and RTS for the line-control mode. Best effort: devices without
// modem lines (pseudo-terminals) refuse, and that is ignored. Handshake has no
// hardware flow control here (it would gate output on a floating CTS): the
// lines are simply asserted. Toggle asks the driver for RS-485 direction
// control (RTS on send) where it has it, and asserts DTR.
void ApplyModemLines(int fd, int lineMode);

// Asks the driver for low-latency delivery (USB adapters otherwise hold bytes
// for their latency timer). A refusal is ignored.
void RequestLowLatency(int fd);

// Discards what the driver's input queue holds.
void DiscardInput(int fd);

struct Readback {
    uint32_t inSpeed = 0;
    uint32_t outSpeed = 0;
    int dataBits = 0;
    int parity = 0;    // codes as for ApplyFraming
    int stopBits = 0;  // codes as for ApplyFraming
    bool hardwareFlow = false;
    bool raw = false;  // no canonical input, echo, signals or output processing
};
bool Read(int fd, Readback& out);

}  // namespace SerialLine
