#pragma once
// ardelctl shell: many commands on one link. Each line of the input is a
// command (read, write, sweep, save, diff, restore) as on the command line;
// each prints one JSON line with its result or its error as it ends.
#include "cli/CommandLine.h"

#include <ostream>

namespace ctl {

// Opens `shell.port` once, checks the link once, then runs the commands read
// from `inputFd` until its end, a "quit" line or a stop signal. The exit
// status: the worst of the commands' (0, then 4, then 1, then 2), kExitPort
// when the port cannot be opened, kExitDrive when the link check fails, or
// that of a stop signal.
int RunShell(const CommandLine& shell, int inputFd, std::ostream& out, std::ostream& err);

}  // namespace ctl
