// ardel-drive-sim: a simulated drive on a pseudo-terminal or a serial device.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <ctime>
#include <string>
#include <vector>

#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"
#include "sim/SimOptions.h"
#include "platform/core/ErrnoText.h"

#ifndef ARDEL_VERSION
#define ARDEL_VERSION "0"
#endif

namespace {

// Waits for SIGINT or SIGTERM (blocked in every thread), at most `ms` when ms >= 0.
// Returns true when a signal came.
bool WaitForSignal(const sigset_t& set, int ms)
{
    for (;;) {
        int r;
        if (ms < 0) {
            r = sigwaitinfo(&set, nullptr);
        } else {
            timespec ts{ms / 1000, (ms % 1000) * 1'000'000L};
            r = sigtimedwait(&set, nullptr, &ts);
        }
        if (r > 0)
            return true;
        if (errno == EAGAIN)
            return false;
        // EINTR: another signal; wait again (the remaining time is not tracked precisely).
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Its own name, not the path it was started by: the help text is also its man page.
    std::string program = argc > 0 ? argv[0] : "ardel-drive-sim";
    program = program.substr(program.rfind('/') + 1);
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), error.c_str(), program.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(SimUsage(program).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", program.c_str(), ARDEL_VERSION);
        return 0;
    }

    // Signals are taken synchronously by the main thread; block them before the
    // serving thread starts so that it inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    SimDrive drive;
    drive.SetAddress(static_cast<uint8_t>(options.slave));
    if (options.motorOff)
        drive.SetMotorEnabled(false);
    for (auto [address, value] : options.sets)
        drive.SetRegister(address, static_cast<int16_t>(value));
    drive.SetFaultBits(options.faultBits);

    SimDriveServer server(drive);
    if (options.device.empty()) {
        std::string path = server.OpenPty();
        if (path.empty()) {
            std::perror("cannot create a pseudo-terminal");
            return 1;
        }
        if (options.pace)
            server.SetWirePacing(options.baud);
        if (options.baudGiven)
            server.SetListenBaud(options.baud);
        if (options.formatGiven)
            server.SetListenFormat(options.format);
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    } else {
        if (!server.OpenDevice(options.device, options.baud, options.format)) {
            std::fprintf(stderr, "%s: cannot open %s at %d baud: %s\n", program.c_str(), options.device.c_str(),
                         options.baud, ErrnoText(errno).c_str());
            return 1;
        }
        std::printf("%s\n", options.device.c_str());
        std::fflush(stdout);
    }

    SimFaults& faults = server.Faults();
    faults.silent = options.silent;
    faults.dropNext = options.drop;
    faults.corruptNext = options.corrupt;
    faults.exceptionNext = options.exception;
    faults.strayNext = options.stray;
    faults.strayAfterNext = options.strayAfter;
    faults.strayByte = options.strayByte;
    faults.delayMs = options.delayMs;
    faults.delayAddress = options.delayAddress;
    faults.duplicateMs = options.duplicateMs;
    faults.secondDriveMs = options.secondDriveMs;
    faults.secondDriveAddress = options.secondDriveAddress;
    faults.echo = options.echo;

    server.Start();
    bool signalled = false;
    if (options.hangUpAfterMs >= 0) {
        signalled = WaitForSignal(signals, options.hangUpAfterMs);
        if (!signalled) {
            server.HangUp();
            std::fprintf(stderr, "%s: line hung up\n", program.c_str());
        }
    }
    if (!signalled)
        WaitForSignal(signals, -1);
    server.Stop();
    return 0;
}
