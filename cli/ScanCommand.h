#pragma once
// ardelctl scan: finds a drive whose baud rate or address nobody remembers.
#include "cli/CommandLine.h"

#include <ostream>

namespace ctl {

// Tries the link check at each baud rate (cmd.baud alone when not 0) and at
// each address from cmd.firstSlave to cmd.lastSlave, each try waiting
// cmd.timeoutMs for its answer. Prints one line per answer to `out` and
// returns 0, or kExitDrive when no drive answered (kExitPort when the port
// cannot be opened).
int RunScan(const CommandLine& cmd, std::ostream& out, std::ostream& err);

}  // namespace ctl
