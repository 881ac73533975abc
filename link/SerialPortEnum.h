#pragma once
// The machine's serial ports, found under /sys/class/tty: entries backed by
// real hardware, as /dev paths, USB adapters first.
#include <functional>
#include <string>
#include <vector>

// Tells whether the port at `devicePath` is to be listed.
using SerialProbe = std::function<bool(const std::string& devicePath)>;

// What TIOCGSERIAL said of a port.
struct SerialTypeAnswer {
    bool answered = false;  // the device opened and the ioctl succeeded
    int type = 0;           // serial_struct::type when answered; PORT_UNKNOWN (0): no UART
    int error = 0;          // errno of the open or the ioctl when not answered
};
// Asks a port for its UART type.
using SerialTypeQuery = std::function<SerialTypeAnswer(const std::string& devicePath)>;

// Opens the device without waiting for carrier, asks TIOCGSERIAL for its type
// and closes it at once.
SerialTypeAnswer QuerySerialType(const std::string& devicePath);

// Whether a port that gave `answer` has a UART behind it, or may have: only a
// port reporting PORT_UNKNOWN, or with no device node at all, has none. One
// that could not be asked (permission denied, say) is given the benefit.
bool UartMayBePresent(const SerialTypeAnswer& answer);

// A probe asking `query` and judging its answer by UartMayBePresent.
SerialProbe MakeUartProbe(SerialTypeQuery query);

// MakeUartProbe(QuerySerialType) on `devicePath`.
bool ProbeUartPresent(const std::string& devicePath);

// Natural order of port names: by the name without its trailing digits, then
// by the number they form (ttyACM0 < ttyS2 < ttyS10 < ttyUSB0).
bool SerialNameLess(const std::string& a, const std::string& b);

// The order ports are listed in, the first being opened when nothing else is
// asked for: USB serial adapters (ttyUSB), then USB modems and CDC adapters
// (ttyACM), then the rest (on-board UARTs); within each, SerialNameLess.
bool SerialListLess(const std::string& a, const std::string& b);

// The ports under `classDir` (one entry per tty) that have a `device` link; of
// the legacy UART ports (ttyS, or driven by serial8250 or the serial core's
// `port` driver) only the ones `probe` accepts. Returned as "/dev/NAME",
// sorted by SerialListLess. Empty when classDir cannot be read.
std::vector<std::string> EnumSystemSerialPorts(const std::string& classDir = "/sys/class/tty",
                                               const SerialProbe& probe = ProbeUartPresent);
