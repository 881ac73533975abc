// Fuzz target for ardel-drive-sim's command line. The input is split into
// arguments at NUL bytes, or (first byte odd) each byte picks an argument
// from the options and the values they take, so that random input gets past
// the unknown-option check. Whatever comes in: nothing escapes as an
// exception, a refused line says why, and a line accepted leaves every
// option within the range its usage text gives.
#include "link/DriveRegisters.h"
#include "sim/SimOptions.h"

#include "FuzzArguments.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const kArgs[] = {
    "--help", "-h", "--device", "--baud", "--slave", "--second-drive-at", "--pace", "--silent", "--echo", "--motor-off",
    "--fault", "--drop", "--corrupt", "--exception", "--stray", "--stray-after", "--stray-byte", "--delay",
    "--delay-at", "--duplicate", "--second-drive", "--hangup-after", "--set",
    // Values: in range, at the ends, beyond them, in other bases, not numbers.
    "", "0", "1", "-1", "7", "164", "165", "247", "248", "255", "256", "60000", "60001", "3600000", "3600001",
    "2147483647", "2147483648", "-2147483649", "9223372036854775808", "0x40", "0xFF", "010", "08", " 5", "5 ", "+5",
    "9600", "57600", "115200", "56000", "4800", "over-current", "encoder-error", "pos-error", "Over-Current", "64=7",
    "164=65535", "165=1", "0=-32768", "0=-32769", "0=65536", "=", "1=", "=1", "1==1", "0x10=0x7FFF", "/dev/ttyUSB0"};

[[noreturn]] void Fail(const char* what, const std::vector<std::string>& args)
{
    std::fprintf(stderr, "drive simulator options: %s\n", what);
    for (const std::string& a : args)
        std::fprintf(stderr, "  [%.200s]\n", a.c_str());
    std::abort();
}

bool In(int value, int low, int high)
{
    return value >= low && value <= high;
}

void CheckAccepted(const SimOptions& o, const std::vector<std::string>& args)
{
    int allFaults = 0;
    for (int bit : kRunStatusFaultBits)
        allFaults |= bit;
    if (!IsSupportedBaud(o.baud))
        Fail("an accepted baud rate the drive does not support", args);
    if (!In(o.slave, 1, 247) || !(o.secondDriveAddress == 0 || In(o.secondDriveAddress, 1, 247)))
        Fail("an accepted slave address outside 1 to 247", args);
    if (o.drop < 0 || o.corrupt < 0 || o.exception < 0 || o.stray < 0 || o.strayAfter < 0)
        Fail("an accepted negative count", args);
    if (!In(o.strayByte, 0, 255))
        Fail("an accepted stray byte outside 0 to 255", args);
    if (!In(o.delayMs, 0, 3'600'000) || !In(o.delayAddress, -1, kRegLast))
        Fail("an accepted delay or delayed register out of range", args);
    if (!In(o.duplicateMs, -1, 60'000) || !In(o.secondDriveMs, -1, 60'000) || o.hangUpAfterMs < -1)
        Fail("an accepted time out of range", args);
    if ((o.faultBits & ~allFaults) != 0)
        Fail("an accepted fault bit that is not a fault", args);
    for (const auto& [address, value] : o.sets)
        if (!In(address, 0, kRegLast) || !In(value, -32768, 65535))
            Fail("an accepted --set out of range", args);
    bool deviceGiven = false;
    for (const std::string& a : args)
        deviceGiven = deviceGiven || a == "--device";
    if (deviceGiven && o.device.empty())
        Fail("an accepted --device with an empty path", args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> args = FuzzArguments(data, size, kArgs);
    SimOptions options;
    std::string error;
    bool accepted = false;
    try {
        accepted = ParseSimOptions(args, options, error);
    } catch (...) {
        Fail("an exception escaped", args);
    }
    if (!accepted && error.empty())
        Fail("a refused command line without its reason", args);
    if (accepted)
        CheckAccepted(options, args);
    return 0;
}
