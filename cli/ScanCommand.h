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
// With cmd.json the answers come as one JSON document at the end:
// {"port", "tries", "timeoutMs", "found": [{"baud", "slave"}]}.
int RunScan(const CommandLine& cmd, std::ostream& out, std::ostream& err);
// The same; with `showProgress` (standard error a terminal) a line on `err`
// says which try is running ("trying 38400 baud, address 12 of 247..."),
// rewritten in place and wiped at the end.
int RunScan(const CommandLine& cmd, std::ostream& out, std::ostream& err, bool showProgress);

}  // namespace ctl
