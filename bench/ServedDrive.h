#pragma once
// A simulated drive served on a pseudo-terminal of its own, paced at a line's
// rate (0: unpaced), from construction until the object goes.
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include <string>

namespace bench {

struct ServedDrive {
    SimDrive drive;
    SimDriveServer server{drive};
    std::string pty;  // "" when no pseudo-terminal could be had

    explicit ServedDrive(int baud) : pty(server.OpenPty())
    {
        server.SetWirePacing(baud);
        server.Start();
    }
};

}  // namespace bench
