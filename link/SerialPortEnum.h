#pragma once
// The machine's serial ports, found under /sys/class/tty: entries backed by
// real hardware, as /dev paths in a stable natural order.
#include <functional>
#include <string>
#include <vector>

// Tells whether the serial8250 device at `devicePath` has a UART behind it.
using SerialProbe = std::function<bool(const std::string& devicePath)>;

// Opens the device without waiting for carrier, asks TIOCGSERIAL for its type
// and closes it at once; false when it cannot be opened or the type is unknown.
bool ProbeUartPresent(const std::string& devicePath);

// Natural order of port names: by the name without its trailing digits, then
// by the number they form (ttyACM0 < ttyS2 < ttyS10 < ttyUSB0).
bool SerialNameLess(const std::string& a, const std::string& b);

// The ports under `classDir` (one entry per tty) that have a `device` link; of
// those driven by serial8250 only the ones `probe` accepts. Returned as
// "/dev/NAME", sorted by SerialNameLess. Empty when classDir cannot be read.
std::vector<std::string> EnumSystemSerialPorts(const std::string& classDir = "/sys/class/tty",
                                               const SerialProbe& probe = ProbeUartPresent);
