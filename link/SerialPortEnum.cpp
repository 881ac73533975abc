#include "link/SerialPortEnum.h"

#include <algorithm>
#include <cerrno>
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

// 0 for ttyUSB, 1 for ttyACM, 2 for any other name.
int ListRank(const std::string& prefix)
{
    if (prefix == "ttyUSB")
        return 0;
    if (prefix == "ttyACM")
        return 1;
    return 2;
}

// serial8250 registers every possible legacy port whether a UART answers or
// not; since kernel 6.5 their device is bound to the serial core's "port"
// driver instead, so the name is the sure sign.
bool IsLegacyUartPort(const std::string& name, const std::string& driver)
{
    if (driver == "serial8250" || driver == "port")
        return true;
    std::string prefix, digits;
    SplitName(name, prefix, digits);
    return prefix == "ttyS" && !digits.empty();
}

}  // namespace

SerialTypeAnswer QuerySerialType(const std::string& devicePath)
{
    SerialTypeAnswer answer;
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        answer.error = errno;
        return answer;
    }
    serial_struct info{};
    if (::ioctl(fd, TIOCGSERIAL, &info) == 0) {
        answer.answered = true;
        answer.type = info.type;
    } else {
        answer.error = errno;
    }
    ::close(fd);
    return answer;
}

bool UartMayBePresent(const SerialTypeAnswer& answer)
{
    if (answer.answered)
        return answer.type != PORT_UNKNOWN;
    // No node, or the driver has no port behind the minor number: nothing to open.
    return answer.error != ENOENT && answer.error != ENODEV && answer.error != ENXIO;
}

SerialProbe MakeUartProbe(SerialTypeQuery query)
{
    return [query = std::move(query)](const std::string& devicePath) {
        return UartMayBePresent(query ? query(devicePath) : SerialTypeAnswer{});
    };
}

bool ProbeUartPresent(const std::string& devicePath)
{
    return UartMayBePresent(QuerySerialType(devicePath));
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

bool SerialListLess(const std::string& a, const std::string& b)
{
    std::string prefixA, digitsA, prefixB, digitsB;
    SplitName(a, prefixA, digitsA);
    SplitName(b, prefixB, digitsB);
    const int rankA = ListRank(prefixA), rankB = ListRank(prefixB);
    if (rankA != rankB)
        return rankA < rankB;
    return SerialNameLess(a, b);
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
        if (IsLegacyUartPort(name, DriverName(path)) && !(probe && probe("/dev/" + name)))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), SerialListLess);
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names)
        paths.push_back("/dev/" + name);
    return paths;
}
