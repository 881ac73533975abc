// ardel-servo: the drive commissioning tool.
//   ardel-servo                 lists the machine's serial ports, opens the first
//   ardel-servo --port PATH     puts PATH first in the port list (repeatable)
//   ardel-servo --demo          serves a simulated drive on a pseudo-terminal
//                               inside this process and lists it first
#include "app/DriveLink.h"
#include "app/ServoApp.h"
#include "platform/qt/QtMessageSink.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kUsageError = 2;

void PrintUsage(FILE* out)
{
    std::fputs("Usage: ardel-servo [--port PATH]... [--demo]\n"
               "Commissions a motor drive (Modbus RTU slave 1) over an RS-485 serial line.\n"
               "\n"
               "  --port PATH   put the serial device PATH first in the port list; may be\n"
               "                given more than once (the first is opened at start-up)\n"
               "  --demo        run a simulated drive on a pseudo-terminal in this process\n"
               "                and list it first\n"
               "  --help        show this text and exit\n"
               "\n"
               "Without options the first serial port found is opened at 57600 baud.\n",
               out);
}

struct Options {
    std::vector<std::string> ports;
    bool demo = false;
    bool help = false;
};

// False (with a message) on an option it does not know or a missing value.
bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--port") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "ardel-servo: --port needs a device path\n");
                return false;
            }
            options.ports.push_back(argv[++i]);
        } else if (arg.rfind("--port=", 0) == 0 && arg.size() > 7) {
            options.ports.push_back(arg.substr(7));
        } else {
            std::fprintf(stderr, "ardel-servo: unknown option '%s'\n", arg.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs("Try 'ardel-servo --help'.\n", stderr);
        return kUsageError;
    }
    if (options.help) {
        PrintUsage(stdout);
        return 0;
    }

    // Declared before the link, so that the drive outlives every port object.
    std::unique_ptr<SimDrive> drive;
    std::unique_ptr<SimDriveServer> server;

    CDriveLink link(QtMessageSink::Instance());
    link.preferredPorts = options.ports;

    CServoApp app(link);
    if (options.demo) {
        // Started only once this copy holds the single-instance guard.
        app.m_beforeMainWindow = [&] {
            drive = std::make_unique<SimDrive>();
            server = std::make_unique<SimDriveServer>(*drive);
            const std::string pty = server->OpenPty();
            if (pty.empty()) {
                std::fprintf(stderr, "ardel-servo: no pseudo-terminal for the simulated drive\n");
                server.reset();
                return true;  // go on with the ports that exist
            }
            server->Start();
            link.preferredPorts.insert(link.preferredPorts.begin(), pty);
            return true;
        };
    }
    const int result = app.Run(argc, argv);
    // ExitInstance has joined the poll worker and released the port.
    if (server)
        server->Stop();
    return result;
}
