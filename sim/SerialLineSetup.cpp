/*
 * Sets and reads the speed and frame format of a serial line through the Linux termios2 ioctls,
 * which take the baud rate as a plain number.
 */
#include "sim/SerialLineSetup.h"

#include "link/DriveRegisters.h"

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

bool ConfigureSerialLine(int fd, int baud, const LineFormat& format)
{
    if (!IsSupportedBaud(baud)) {
        errno = EINVAL;
        return false;
    }
    struct termios2 tio {};
    // Starts from the line's present settings, so flags not named below stay as they are.
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    // Raw: no input or output processing, no echo, no signals, byte by byte.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The speed codes of both directions are cleared, so that BOTHER, set below, is the only one
    // left and c_ispeed and c_ospeed take effect.
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag &= ~PARODD;
    tio.c_cflag |= CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    if (format.parity != kParityNone)
        tio.c_cflag |= PARENB | (format.parity == kParityOdd ? PARODD : 0);
    if (format.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_ispeed = static_cast<speed_t>(baud);
    tio.c_ospeed = static_cast<speed_t>(baud);
    // A blocking read returns as soon as one byte is there, with no timer.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

int LineSpeed(int fd)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return -1;
    return static_cast<int>(tio.c_ospeed);
}

bool LineFormatOf(int fd, LineFormat& format)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    format.parity = (tio.c_cflag & PARENB) == 0 ? kParityNone : (tio.c_cflag & PARODD) ? kParityOdd : kParityEven;
    format.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    return true;
}
