#pragma once
#include "link/LineFormat.h"

// Line settings of a real serial device for the simulated drive: raw, 8 data
// bits in the given format (8N1 unless told), no flow control, at any of the
// rates the link offers (56000 included).
// Kept apart because the kernel's termios2 header clashes with <termios.h>.

// Returns false (errno set) when the device refuses.
bool ConfigureSerialLine(int fd, int baud, const LineFormat& format = {});

// The output speed the line is set to (for a pseudo-terminal's master: what
// the other side set); -1 when it cannot be read.
int LineSpeed(int fd);
// The parity and stop bits the line is set to (for a pseudo-terminal's
// master: what the other side set); false when they cannot be read.
bool LineFormatOf(int fd, LineFormat& format);
