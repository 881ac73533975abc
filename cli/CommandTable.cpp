/*
 * Builds the table that describes each ardelctl command: its arguments, options, help text and the
 * function that runs it. An entry carries one of two kinds of handler: onLink, called with an
 * existing drive session and the caller's streams, or alone, called with just the parsed command
 * line. The small adapters here give the Run functions, whose parameters differ, those two
 * signatures. Help texts that quote limits take many of them from the constants, so the two move
 * together. The table is built once, on first use, and lookups hand out pointers into it.
 */
#include "cli/CommandTable.h"

#include "cli/DriveSession.h"
#include "cli/PortsCommand.h"
#include "cli/RegisterCommands.h"
#include "cli/ReportCommand.h"
#include "cli/ScanCommand.h"
#include "cli/ShellCommand.h"
#include "link/DriveRegisters.h"
#include "link/LinkState.h"
#include "link/SerialAdapters.h"

#include <iostream>
#include <unistd.h>

namespace ctl {

namespace {

// Joins the display names from kSignals in catalog order, each in double quotes because a name can
// hold a blank, as "Real Vel" does. The None entry is skipped, since it stands for no signal and
// cannot be asked for.
std::string SignalList()
{
    // Empty only until the first name is added, so the test in the loop puts ", " between names
    // and not before the first one.
    std::string signals;
    for (const SignalInfo& info : kSignals)
        if (info.signal != MonitorSignal::None)
            signals += std::string(signals.empty() ? "" : ", ") + "\"" + info.name + "\"";
    return signals;
}

// The signal names come from the catalog through SignalList, so a signal added there shows up in
// the help without an edit here. The rest is fixed text and has to follow what monitor prints.
std::string MonitorHelp()
{
    return "Time in ms since the start, one column per signal; with --output the local\n"
           "ISO 8601 time of each sample first (time,time_ms,...). Signals: " +
           SignalList() +
           ".\nLost ticks and the rate achieved are reported on standard error when the line\n"
           "cannot keep the period.";
}

// Works out the quoted durations from the rate table and the time-out constants, so a new baud
// rate or default changes the help by itself.
std::string ScanHelp()
{
    const int tries = static_cast<int>(kBaudRates.size());
    // The longest one try takes at the defaults: 50 ms waiting plus 30 ms for opening and closing
    // the port, 80 ms.
    const int perTry = kDefaultScanTimeoutMs + kScanTryOverheadMs;
    // The seconds are rounded up by adding 999 before the division, so the stated bound is not too
    // low. With five rates, for example, one address takes 5 x 80 = 400 ms, and 247 addresses take
    // 98800 ms, shown as 99 s. The range 1-247 in the text is written out, while the count comes
    // from kMinSlave and kMaxSlave: change them together.
    return "A run makes " + std::to_string(tries) +
           " tries per address (one per baud rate, or only --baud),\n"
           "each waiting --timeout ms (default " +
           std::to_string(kDefaultScanTimeoutMs) +
           ") for the answer, and takes at most\n"
           "tries x (time-out + " +
           std::to_string(kScanTryOverheadMs) + " ms): at the default " + std::to_string(tries * perTry) +
           " ms for one address,\n" +
           std::to_string((tries * perTry * (LinkState::kMaxSlave - LinkState::kMinSlave + 1) + 999) / 1000) +
           " s for --slaves 1-247. Prints one line per answer, as the options that reach\n"
           "the drive (\"--baud 38400 --slave 7\"), and nothing else; exit status 1 when no drive answered.";
}

// The statuses are plain digits here and must follow the kExit constants. Their ranking is not
// numeric: 4 (diff found differences) is the mildest, so commands ending in 4 and 1 give 1, and a
// bad command line, 2, outranks both. A stop by Ctrl-C, signal 2, gives 130. The commands named
// are those marked inShell in the table.
std::string ShellHelp()
{
    return "Each line is a command as on the command line, without the program and the\n"
           "link's options: read, write, sweep, save, diff or restore with its arguments and\n"
           "options (\"read 64-72\", \"write 64=-5\", \"diff drive.json\"), words split as a\n"
           "shell splits them ('...', \"...\", \\). The port is opened and the link checked once.\n"
           "Each command prints one JSON line on standard output as it ends:\n"
           "  {\"line\": N, \"command\": ..., \"status\": S, \"result\": {...}}, the result as\n"
           "  the command's --json prints it, or {..., \"status\": S, \"error\": \"...\"}.\n"
           "S is the exit status the command would have alone. Empty lines and lines\n"
           "starting with # are skipped; the end of input or \"quit\" ends the shell, and so\n"
           "does Ctrl-C between two commands. A command after one that lost the link starts\n"
           "with the link check again. Exit status: 0 when every command succeeded, else\n"
           "the worst of theirs (4 below 1 below 2), 3 when the port cannot be opened, or\n"
           "128 + the signal that stopped it.";
}

// The --json option shared by several commands. Its middle field is empty because it takes no
// value; options that take one put the value's name there, such as MS or FILE. Commands that print
// differently pass their own help.
CommandOption Json(const char* help = "print one JSON document")
{
    return {"--json", "", help};
}

// The prepared data is left unnamed because this command has no use for it; the parameter stays so
// that the function fits onLink. Write and Sweep do the same.
int Read(CDriveSession& session, const CommandLine& cmd, const PreparedCommand&, const CommandIo& io)
{
    return RunRead(session, cmd, io.out, io.err);
}

// Also hands on io.stop, unlike Read and Sweep, which goes with stopsBetweenSteps in its table
// entry.
int Write(CDriveSession& session, const CommandLine& cmd, const PreparedCommand&, const CommandIo& io)
{
    return RunWrite(session, cmd, io.out, io.err, io.stop);
}

int Sweep(CDriveSession& session, const CommandLine& cmd, const PreparedCommand&, const CommandIo& io)
{
    return RunSweep(session, cmd, io.out, io.err);
}

// One handler for save, diff, restore and monitor. It passes the whole command line on, so
// cmd.verb still tells them apart, and it is the one adapter that also passes io.wait.
int ParameterCommand(CDriveSession& session, const CommandLine& cmd, const PreparedCommand& prepared,
                     const CommandIo& io)
{
    return RunParameterCommand(session, cmd, prepared, io.out, io.err, io.wait, io.stop);
}

// Passes on only the report part of the prepared data.
int Report(CDriveSession& session, const CommandLine& cmd, const PreparedCommand& prepared, const CommandIo& io)
{
    return RunReport(session, cmd, prepared.report, io.out, io.err);
}

// Fixed text that promises behaviour, such as checking both input files before the port opens and
// writing the report whole, so a change to how report works needs a matching edit here.
std::string ReportHelp()
{
    return "Reads every register the screens read and write, and the run status, fresh from the\n"
           "drive, and writes them with the link's details, grouped as the screens group them\n"
           "(System Config's packed words with their choices, the status word with its lamps):\n"
           "a PDF, or with --json a JSON document (FILE - writes it to standard output).\n"
           "--reference adds the differences from a parameter file, as diff finds them;\n"
           "--steps measures each step of a recorded run (a CSV of monitor --output, of\n"
           "monitor, or of the window's recording) as the analysis view does, and plots it.\n"
           "Both are read and checked before the port opens. The report is written whole,\n"
           "and only when every register was read; an existing FILE is kept unless --force.";
}

// The last argument tells whether standard error is a terminal. Standard output is not asked, so
// piping the results elsewhere does not change it.
int Scan(const CommandLine& cmd)
{
    return RunScan(cmd, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}

// Lists the adapters anew on each call and uses nothing of the command line but --json, which is
// why its entry sets needsPort to false.
int Ports(const CommandLine& cmd)
{
    return PrintPorts(ListSerialAdapters(), cmd.json, std::cout, std::cerr);
}

// Hands over the descriptor, not std::cin. Reading std::cin elsewhere before this could buffer
// lines that a read on the descriptor would then miss.
int Shell(const CommandLine& cmd)
{
    return RunShell(cmd, STDIN_FILENO, std::cout, std::cerr);
}

// Has one entry for each verb except None. A new verb needs an entry with either onLink or alone
// set, and inShell if the shell may run it.
std::vector<CommandInfo> MakeCommands()
{
    // The highest register address as text, shared by the argument help of read and write.
    const std::string last = std::to_string(kRegLast);
    // Designated initializers must stand in the order CommandInfo declares its members. A member
    // left out takes its default, so an entry names only what sets it apart.
    return {
        {.verb = Verb::Read,
         .name = "read",
         .summary = "read registers",
         .args = CommandArgs::Addresses,
         .argName = "ADDR",
         .argHelp = "0 to " + last + ", decimal or 0x hex; A-B: A to B, both included",
         .options = {Json()},
         .inShell = true,
         .onLink = Read},
        {.verb = Verb::Write,
         .name = "write",
         .summary = "write registers, then read them back",
         .args = CommandArgs::Writes,
         .argName = "ADDR=VALUE",
         .argHelp = "address 0 to " + last + ", value -32768 to 65535",
         .options = {Json("print one JSON document at the end")},
         .inShell = true,
         .stopsBetweenSteps = true,
         .onLink = Write},
        {.verb = Verb::Sweep,
         .name = "sweep",
         .summary = "read all " + std::to_string(kRegisterCount) + " registers and print them with their names",
         .args = CommandArgs::None,
         .options = {Json()},
         .inShell = true,
         .onLink = Sweep},
        {.verb = Verb::Save,
         .name = "save",
         .summary = "read the registers the screens write into a parameter file",
         .args = CommandArgs::File,
         .argName = "FILE",
         .argHelp = "the parameter file; - writes it to standard output",
         .options = {{"--all", "", "every register"}, {"--force", "", "replace an existing FILE"}},
         .inShell = true,
         .onLink = ParameterCommand},
        {.verb = Verb::Diff,
         .name = "diff",
         .summary = "list the registers whose drive value differs from FILE",
         .args = CommandArgs::File,
         .argName = "FILE",
         .argHelp = "the parameter file; - reads it from standard input",
         .options = {Json()},
         .inShell = true,
         .onLink = ParameterCommand},
        {.verb = Verb::Restore,
         .name = "restore",
         .summary = "write the registers that differ from FILE and read each back",
         .args = CommandArgs::File,
         .argName = "FILE",
         .argHelp = "the parameter file; - reads it from standard input (not a terminal)",
         .options = {{"--dry-run", "", "only list them"}, Json("print one JSON document at the end")},
         .inShell = true,
         .stopsBetweenSteps = true,
         .onLink = ParameterCommand},
        {.verb = Verb::Monitor,
         .name = "monitor",
         .summary = "sample signals as CSV until --duration has passed or Ctrl-C",
         .args = CommandArgs::Signals,
         .argName = "SIGNAL",
         .argHelp = "by name, any case, with or without spaces",
         .options = {{"--period", "MS",
                      "sample period (default " + std::to_string(kDefaultMonitorPeriodMs) + ", 1 to " +
                          std::to_string(kMaxMonitorPeriodMs) + ")",
                      true},
                     {"--duration", "S", "stop after S seconds (default: Ctrl-C)", true},
                     {"--output", "FILE",
                      "write the samples to FILE instead of standard output, each row\n"
                      "with its wall-clock time, written as it is taken"},
                     {"--force", "", "replace an existing --output FILE"}},
         .footer = MonitorHelp(),
         .stopsBetweenSteps = true,
         .onLink = ParameterCommand},
        {.verb = Verb::Scan,
         .name = "scan",
         .summary = "find the drive: the link check at each baud rate (and address)",
         .args = CommandArgs::None,
         .options = {{"--slaves", "A-B", "try each address from A to B (default: --slave)"},
                     Json("print one JSON document at the end")},
         .footer = ScanHelp(),
         .alone = Scan},
        {.verb = Verb::Ports,
         .name = "ports",
         .summary =
             "list the serial devices with their USB product, maker, serial number and by-id name (needs no --port)",
         .args = CommandArgs::None,
         .options = {Json()},
         .needsPort = false,
         .alone = Ports},
        {.verb = Verb::Report,
         .name = "report",
         .summary = "read the drive into a commissioning report (PDF, or JSON)",
         .args = CommandArgs::File,
         .argName = "FILE",
         .argHelp = "the report; - writes it to standard output (with --json only)",
         .options = {Json("write the report as JSON instead of PDF"),
                     {"--steps", "FILE", "a recorded run (CSV) whose steps are measured and plotted"},
                     {"--reference", "FILE", "a parameter file the drive is compared with"},
                     {"--note", "NOTE", "a note for the owner (free text)"},
                     {"--by", "NAME", "the engineer who commissioned the drive"},
                     {"--force", "", "replace an existing FILE"}},
         .footer = ReportHelp(),
         .onLink = Report},
        {.verb = Verb::Shell,
         .name = "shell",
         .summary = "run commands read from standard input, one a line, on one link: one JSON line each",
         .args = CommandArgs::None,
         .footer = ShellHelp(),
         .alone = Shell},
    };
}

}  // namespace

// The local static is built on the first call, so no other file's static initialization has to
// come before it, and the language makes that first call safe across threads. The vector is const
// and never rebuilt, which keeps pointers to its entries valid.
const std::vector<CommandInfo>& Commands()
{
    static const std::vector<CommandInfo> commands = MakeCommands();
    return commands;
}

// Searches from the front; with this few entries no index is needed. The result points into the
// shared table, so the caller must not delete it.
const CommandInfo* FindCommand(Verb verb)
{
    for (const CommandInfo& c : Commands())
        if (c.verb == verb)
            return &c;
    // Reached for Verb::None, the value a CommandLine starts with, so a caller that may hold it
    // has to check for null.
    return nullptr;
}

}  // namespace ctl
