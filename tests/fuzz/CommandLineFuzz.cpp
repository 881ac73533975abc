// Fuzz target for ardel-servo's command line. The input is split into
// arguments at NUL bytes, or (first byte odd) each byte picks an argument
// from the options, their "=value" forms and values, so that random input
// gets past the unknown-option check. The program's name comes first, as
// main gives it. Whatever comes in: nothing escapes as an exception, a
// refused line says why, and a line accepted holds a time-out from 1 to
// 60000 ms, a slave address from 1 to 247 and only non-empty port paths.
#include "app/CommandLine.h"

#include "FuzzArguments.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const kArgs[] = {
    "--port", "--port=", "--port=/dev/ttyUSB0", "-port", "--demo", "--demo=1", "-demo", "--help", "-h", "-h=1",
    "--help=", "--version", "--version=x", "--no-settings", "--no-settings=0", "--timeout", "--timeout=", "--timeout=0",
    "--timeout=1", "--timeout=60000", "--timeout=60001", "-timeout=5", "--slave", "--slave=0", "--slave=1",
    "--slave=247", "--slave=248", "--slave=-1", "--", "-", "--=", "-=", "--x", "-x", "-hv", "--Port",
    // Values on their own.
    "", "0", "1", "100", "60000", "60001", "247", "248", "-5", "+5", " 5", "5 ", "0x10", "010", "2147483648",
    "99999999999999999999", "1e3", "/dev/ttyUSB0", "/dev/pts/3", "=", "==", "\xff\xfe", "\xc3\xa9"};

[[noreturn]] void Fail(const char* what, const std::vector<std::string>& args)
{
    std::fprintf(stderr, "ardel-servo command line: %s\n", what);
    for (const std::string& a : args)
        std::fprintf(stderr, "  [%.200s]\n", a.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> args = FuzzArguments(data, size, kArgs, "ardel-servo");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    servo::CommandLine options;
    std::string error;
    bool accepted = false;
    try {
        accepted = servo::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error);
    } catch (...) {
        Fail("an exception escaped", args);
    }
    if (!accepted && error.empty())
        Fail("a refused command line without its reason", args);
    if (accepted) {
        if (options.timeoutMs < 1 || options.timeoutMs > 60000)
            Fail("an accepted time-out outside 1 to 60000 ms", args);
        if (options.slaveAddress < servo::kMinSlaveAddress || options.slaveAddress > servo::kMaxSlaveAddress)
            Fail("an accepted slave address outside 1 to 247", args);
        if (options.ports.size() >= args.size())
            Fail("more ports than arguments", args);
        for (const std::string& port : options.ports)
            if (port.empty())
                Fail("an accepted empty port path", args);
    }
    return 0;
}
