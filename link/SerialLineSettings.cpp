/*
 * Sets up and reads back an open tty by ioctl calls on a descriptor the caller owns. Each change
 * to framing or read timing fetches the current settings, alters its own fields and writes the
 * whole back, so the calls keep each other's work. Framing and read timing report failure, while
 * modem lines, latency and discarding are attempted without a result. Read turns the kernel's
 * flags back into the codes ApplyFraming takes.
 */
#include "link/SerialLineSettings.h"

#include <asm/termbits.h>
#include <cerrno>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace SerialLine {

namespace {

bool GetTermios(int fd, termios2& tio)
{
    return ::ioctl(fd, TCGETS2, &tio) == 0;
}

bool SetTermios(int fd, const termios2& tio)
{
    return ::ioctl(fd, TCSETS2, &tio) == 0;
}

bool DataBitsFlag(int byteSize, tcflag_t& flag)
{
    switch (byteSize) {
    case 5:
        flag = CS5;
        return true;
    case 6:
        flag = CS6;
        return true;
    case 7:
        flag = CS7;
        return true;
    case 8:
        flag = CS8;
        return true;
    default:
        return false;
    }
}

bool ParityFlags(int parity, tcflag_t& flags)
{
    switch (parity) {
    case 0:
        flags = 0;
        return true;
    case 1:
        // PARODD selects odd parity here, but together with CMSPAR below it means mark, and its
        // absence space.
        flags = PARENB | PARODD;
        return true;
    case 2:
        flags = PARENB;
        return true;
    case 3:
        flags = PARENB | PARODD | CMSPAR;
        return true;
    case 4:
        flags = PARENB | CMSPAR;
        return true;
    default:
        return false;
    }
}

}  // namespace

Result ApplyFraming(int fd, int baud, int parity, int byteSize, int stopBits)
{
    termios2 tio{};
    if (!GetTermios(fd, tio))
        return Result::ReadFailed;

    tcflag_t dataBits = 0;
    tcflag_t parityFlags = 0;
    // Checked before the settings are touched, so a refusal here leaves the line as it was.
    // Stop-bits code 1 is refused too.
    if (baud <= 0 || !DataBitsFlag(byteSize, dataBits) || !ParityFlags(parity, parityFlags) ||
        (stopBits != 0 && stopBits != 2))
        return Result::Refused;

    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IUCLC |
                     IMAXBEL | INPCK | IGNPAR);
    // With IGNPAR and PARMRK cleared above, a byte that fails the parity check is delivered as a
    // zero byte, not dropped or marked.
    if (parityFlags)
        tio.c_iflag |= INPCK;
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
    // Size and speed are fields of several bits, so they must be emptied before the new value is
    // merged: CS7 merged into a leftover CS8 would still be CS8.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    // BOTHER makes the kernel take the rate from the speed fields as a plain number; the shifted
    // copy does the same for input.
    tio.c_cflag |= dataBits | parityFlags | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_ispeed = static_cast<speed_t>(baud);
    tio.c_ospeed = static_cast<speed_t>(baud);
    return SetTermios(fd, tio) ? Result::Ok : Result::Refused;
}

bool ApplyImmediateReads(int fd)
{
    termios2 tio{};
    if (!GetTermios(fd, tio))
        return false;
    // These two count only with canonical input off, which ApplyFraming sees to.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return SetTermios(fd, tio);
}

int LineControlCode(int lineMode)
{
    switch (lineMode) {
    case 0:
        return 2;
    case 1:
        return 1;
    case 2:
        return 0;
    default:
        // Only the low two bits count: mode 5 gives 1, mode 6 gives 2 and mode 7 gives 3.
        return lineMode & 3;
    }
}

void ApplyModemLines(int fd, int lineMode)
{
    const int code = LineControlCode(lineMode);
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (code == 0) {
        ::ioctl(fd, TIOCMBIC, &lines);
        return;
    }
    if (code == 3) {
        serial_rs485 rs485{};
        rs485.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        // When the driver refuses, RTS stays in the set and both lines are asserted as for the
        // other codes.
        if (::ioctl(fd, TIOCSRS485, &rs485) == 0)
            lines = TIOCM_DTR;  // the driver owns RTS now
    }
    ::ioctl(fd, TIOCMBIS, &lines);
}

void RequestLowLatency(int fd)
{
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return;
    if (serial.flags & ASYNC_LOW_LATENCY)
        return;
    // Set in the structure just fetched, because the call below hands the driver all of its
    // fields, not this flag alone.
    serial.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(fd, TIOCSSERIAL, &serial);
}

void DiscardInput(int fd)
{
    ::ioctl(fd, TCFLSH, TCIFLUSH);
}

bool Read(int fd, Readback& out)
{
    termios2 tio{};
    if (!GetTermios(fd, tio))
        return false;
    out.inSpeed = tio.c_ispeed;
    out.outSpeed = tio.c_ospeed;
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        out.dataBits = 5;
        break;
    case CS6:
        out.dataBits = 6;
        break;
    case CS7:
        out.dataBits = 7;
        break;
    default:
        out.dataBits = 8;
        break;
    }
    // Reverses ParityFlags, so a change to the codes there has to be made here too. PARENB is
    // tested first, since the other two flags mean nothing without it.
    if (!(tio.c_cflag & PARENB))
        out.parity = 0;
    else if (tio.c_cflag & CMSPAR)
        out.parity = (tio.c_cflag & PARODD) ? 3 : 4;
    else
        out.parity = (tio.c_cflag & PARODD) ? 1 : 2;
    out.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 0;
    out.hardwareFlow = (tio.c_cflag & CRTSCTS) != 0;
    out.raw = !(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(tio.c_oflag & OPOST);
    return true;
}

}  // namespace SerialLine
