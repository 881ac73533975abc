#include "app/CommandLine.h"

#include <cstdlib>

namespace servo {

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error)
{
    const std::string portPrefix = "--port=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--port") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = "--port needs a device path";
                return false;
            }
            options.ports.push_back(argv[++i]);
        } else if (arg == "--timeout") {
            char* end = nullptr;
            const long ms = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            if (i + 1 >= argc || !end || *end != '\0' || argv[i + 1][0] == '\0' || ms < 1 || ms > 60000) {
                error = "--timeout needs a number of milliseconds from 1 to 60000";
                return false;
            }
            options.timeoutMs = static_cast<int>(ms);
            ++i;
        } else if (arg.rfind(portPrefix, 0) == 0) {
            if (arg.size() == portPrefix.size()) {
                error = "--port needs a device path";
                return false;
            }
            options.ports.push_back(arg.substr(portPrefix.size()));
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    return true;
}

std::string CommandLineUsage()
{
    return "Usage: ardel-servo [--port PATH]... [--demo] [--timeout MS]\n"
           "Commissions a motor drive (Modbus RTU slave 1) over an RS-485 serial line.\n"
           "\n"
           "  --port PATH   put the serial device PATH first in the port list; may be\n"
           "                given more than once (the first is opened at start-up)\n"
           "  --demo        run a simulated drive on a pseudo-terminal in this process\n"
           "                and list it first\n"
           "  --timeout MS  wait this long for each answer before repeating it\n"
           "                (default 100; more for slow drives and radio links)\n"
           "  --help        show this text and exit\n"
           "\n"
           "Without options the first serial port found is opened at " +
           std::to_string(kDefaultBaud) + " baud.\n";
}

}  // namespace servo
