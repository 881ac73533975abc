// ardel-servo: the drive commissioning tool.
//   ardel-servo                 lists the machine's serial ports, opens the first
//   ardel-servo --port PATH     puts PATH first in the port list (repeatable)
//   ardel-servo --demo          serves a simulated drive on a pseudo-terminal
//                               inside this process and lists it first
//   ardel-servo --help          every option
#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "link/DriveLink.h"
#include "app/ServoApp.h"
#include "platform/qt/QtMessageSink.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // A file size limit then fails a save (EFBIG) like a full disk, instead of
    // killing the window with a half-written file beside the one it replaces.
    std::signal(SIGXFSZ, SIG_IGN);
    servo::CommandLine options;
    std::string error;
    if (!servo::ParseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "ardel-servo: %s\nTry 'ardel-servo --help'.\n", error.c_str());
        return servo::kUsageExitCode;
    }
    if (options.help) {
        std::fputs(servo::CommandLineUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(servo::CommandLineVersion().c_str(), stdout);
        return 0;
    }

    // Declared before the link, so that the drive outlives every port object.
    std::unique_ptr<SimDrive> drive;
    std::unique_ptr<SimDriveServer> server;

    // Only the main window writes them, so a copy refused at start writes nothing.
    std::unique_ptr<CSettingsStore> settings;
    if (!options.noSettings)
        settings = std::make_unique<CSettingsStore>();

    CDriveLink link(QtMessageSink::Instance());
    link.SetPreferredPorts(options.ports);
    // A --timeout given wins over the one remembered.
    link.Scheduler().SetAnswerTimeoutMs(options.timeoutGiven || !settings ? options.timeoutMs
                                                                          : settings->Load().timeoutMs);

    link.State().SetSlaveAddress(options.slaveAddress);

    CServoApp app(link);
    app.m_nSlaveAddress = options.slaveAddress;
    app.m_pSettings = settings.get();
    if (options.demo) {
        // Started only once this copy holds the single-instance guard.
        app.m_beforeMainWindow = [&] {
            drive = std::make_unique<SimDrive>();
            drive->SetAddress(static_cast<uint8_t>(options.slaveAddress));  // the drive the window talks to
            server = std::make_unique<SimDriveServer>(*drive);
            const std::string pty = server->OpenPty();
            if (pty.empty()) {
                std::fprintf(stderr, "ardel-servo: no pseudo-terminal for the simulated drive\n");
                server.reset();
                return true;  // go on with the ports that exist
            }
            server->Start();
            std::vector<std::string> names{pty};
            names.insert(names.end(), link.PreferredPorts().begin(), link.PreferredPorts().end());
            link.SetPreferredPorts(std::move(names));
            return true;
        };
    }
    const int result = app.Run(argc, argv);
    // ExitInstance has joined the poll worker and released the port.
    if (server)
        server->Stop();
    return result;
}
