#pragma once
// Every ardelctl command, once: its name and summary, its arguments and
// options with their help, whether it needs --port, whether the shell runs
// it, and how it runs. The command line's set-up and checks, the dispatch
// of ardelctl and of its shell, the usage and the manual page made from it
// all come from this table: a new command is one entry here.
#include "cli/CommandLine.h"
#include "cli/ParameterCommands.h"
#include "cli/RegisterWrites.h"

#include <ostream>
#include <string>
#include <vector>

class CDriveSession;

namespace ctl {

// What a command takes as arguments, and how they are checked.
enum class CommandArgs {
    None,       // none at all
    Addresses,  // ADDR or A-B, at least one
    Writes,     // ADDR=VALUE, at least one, each register once
    File,       // exactly one FILE
    Signals,    // SIGNAL names, at least one
};

struct CommandOption {
    std::string name;      // "--json"
    std::string typeName;  // "MS"; empty for a flag
    std::string help;
    // A value option given without its value reaches the command's own check,
    // which names the option and its range.
    bool valueMayBeMissing = false;
};

// Where a command prints, how the monitor waits, and where a write or a
// restore asks whether to stop between two registers.
struct CommandIo {
    std::ostream& out;
    std::ostream& err;
    MonitorWait wait;
    StopCheck stop;
};

// A command that opens what it needs itself (or nothing).
using RunAlone = int (*)(const CommandLine& cmd);
// A command on an open session whose link check has been answered.
using RunOnLink = int (*)(CDriveSession& session, const CommandLine& cmd, const PreparedCommand& prepared,
                          const CommandIo& io);

struct CommandInfo {
    Verb verb = Verb::None;
    std::string name{};
    std::string summary{};
    CommandArgs args = CommandArgs::None;
    std::string argName{};  // "ADDR"; empty without arguments
    std::string argHelp{};
    std::vector<CommandOption> options{};
    std::string footer{};  // what the command's --help says before the common footer
    bool needsPort = true;
    bool inShell = false;
    bool stopsBetweenSteps = false;  // Ctrl-C is taken between two samples or registers
    RunAlone alone = nullptr;
    RunOnLink onLink = nullptr;
};

// In the order of the usage.
const std::vector<CommandInfo>& Commands();
// nullptr for Verb::None.
const CommandInfo* FindCommand(Verb verb);

}  // namespace ctl
