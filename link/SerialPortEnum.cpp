#include "link/SerialPortEnum.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Splits "ttyS10" into "ttyS" and "10".
void SplitName(const std::string& name, std::string& prefix, std::string& digits)
{
    size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
        --end;
    prefix = name.substr(0, end);
    digits = name.substr(end);
}

std::string StripLeadingZeros(const std::string& digits)
{
    size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first);
}

// The basename of the driver bound to a tty's device, or "" when none.
std::string DriverName(const fs::path& ttyEntry)
{
    std::error_code ec;
    fs::path driver = fs::canonical(ttyEntry / "device" / "driver", ec);
    return ec ? std::string() : driver.filename().string();
}

}  // namespace

bool ProbeUartPresent(const std::string& devicePath)
{
    int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool ok = ::ioctl(fd, TIOCGSERIAL, &info) == 0;
    ::close(fd);
    return ok && info.type != PORT_UNKNOWN;
}

bool SerialNameLess(const std::string& a, const std::string& b)
{
    std::string prefixA, digitsA, prefixB, digitsB;
    SplitName(a, prefixA, digitsA);
    SplitName(b, prefixB, digitsB);
    if (prefixA != prefixB)
        return prefixA < prefixB;
    // Compare the numbers without converting them, so any length works.
    const std::string numA = StripLeadingZeros(digitsA), numB = StripLeadingZeros(digitsB);
    if (numA.size() != numB.size())
        return numA.size() < numB.size();
    if (numA != numB)
        return numA < numB;
    return a < b;  // "ttyS01" and "ttyS1": any fixed order
}

std::vector<std::string> EnumSystemSerialPorts(const std::string& classDir, const SerialProbe& probe)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(classDir, ec);
    if (ec)
        return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::path path = it->path();
        const std::string name = path.filename().string();
        std::error_code linkEc;
        // Virtual terminals, ptys and the console have no device behind them.
        if (!fs::exists(path / "device", linkEc))
            continue;
        // serial8250 registers every possible port; only probed UARTs are real.
        if (DriverName(path) == "serial8250" && !(probe && probe("/dev/" + name)))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), SerialNameLess);
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names)
        paths.push_back("/dev/" + name);
    return paths;
}
