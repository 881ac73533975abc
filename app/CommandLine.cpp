#include "app/CommandLine.h"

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
    return "Usage: ardel-servo [--port PATH]... [--demo]\n"
           "Commissions a motor drive (Modbus RTU slave 1) over an RS-485 serial line.\n"
           "\n"
           "  --port PATH   put the serial device PATH first in the port list; may be\n"
           "                given more than once (the first is opened at start-up)\n"
           "  --demo        run a simulated drive on a pseudo-terminal in this process\n"
           "                and list it first\n"
           "  --help        show this text and exit\n"
           "\n"
           "Without options the first serial port found is opened at " +
           std::to_string(kDefaultBaud) + " baud.\n";
}

}  // namespace servo
