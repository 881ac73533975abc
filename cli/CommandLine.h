#pragma once
// ardelctl's command line: parsed and checked completely before anything is
// sent, so that bad input writes nothing to the drive.
#include "link/DriveRegisters.h"
#include "link/LineFormat.h"
#include "monitor/SignalCatalog.h"

#include <string>
#include <utility>
#include <vector>

namespace ctl {

enum class Verb { None, Read, Write, Sweep, Save, Diff, Restore, Monitor, Scan, Ports, Shell, Report };

constexpr int kExitDrive = 1;    // the drive did not answer, or not as asked
constexpr int kExitUsage = 2;    // bad command line or parameter file: nothing was sent
constexpr int kExitPort = 3;     // the port could not be opened
constexpr int kExitDiffers = 4;  // diff: the drive differs from the file

// The main window's first "Sample:" period.
constexpr int kDefaultMonitorPeriodMs = 100;
constexpr int kMaxMonitorPeriodMs = 60000;
constexpr int kMaxMonitorDurationS = 7 * 24 * 3600;
// scan: how long each try waits for the link check's answer unless --timeout says.
constexpr int kDefaultScanTimeoutMs = 50;
// ... and the most a try takes beyond that (opening and closing the port).
constexpr int kScanTryOverheadMs = 30;

struct CommandLine {
    std::string port;
    int baud = kDefaultBaud;  // scan: 0 tries every rate
    int lineMode = 2;
    LineFormat format;         // --parity, --stop-bits
    bool formatGiven = false;  // either was given (scan then tries only it)
    int timeoutMs = 100;       // the answer time-out
    bool timeoutGiven = false;
    int slave = kSlaveAddress;  // the drive's address
    bool verbose = false;
    bool help = false;
    bool version = false;
    std::string helpText;  // --help, of the command it came with
    Verb verb = Verb::None;
    std::vector<int> addresses;               // read
    std::vector<std::pair<int, int>> writes;  // write: address, value
    bool json = false;                        // one JSON document (not monitor); report: JSON, not PDF
    std::string file;                         // save, diff, restore, report; "-": standard output or input
    bool all = false;                         // save: every register
    bool force = false;                       // save, report: replace an existing file
    bool dryRun = false;                      // restore: list only
    std::vector<MonitorSignal> signals;       // monitor, in column order
    int periodMs = kDefaultMonitorPeriodMs;   // monitor
    long long durationMs = 0;                 // monitor; 0 runs until Ctrl-C
    std::string output;                       // monitor: every sample also to this file
    int firstSlave = 0, lastSlave = 0;        // scan: the addresses tried (--slaves A-B, else --slave)
    std::string steps;                        // report: a recorded run whose steps it measures
    std::string reference;                    // report: a parameter file it compares the drive with
    std::string note;                         // report: free text
    std::string engineer;                     // report: who commissioned the drive (--by)
};

// The file name that stands for standard output (save) or input (diff, restore).
constexpr const char* kStdioFile = "-";

// The environment's defaults for --port, --baud and --slave.
constexpr const char* kPortVariable = "ARDEL_PORT";
constexpr const char* kBaudVariable = "ARDEL_BAUD";
constexpr const char* kSlaveVariable = "ARDEL_SLAVE";

// A drive that did not answer, with what to try: "no answer at 57600 baud
// from address 1: try `ardelctl scan`, or another --baud or --slave".
std::string NoAnswerText(const CommandLine& cmd);

// The --help text of the whole program.
std::string Usage();
// "ardelctl VERSION".
std::string VersionText();

// A signal by its display name ("Real Vel"), ignoring case, spaces, '-' and
// '_' ("real-vel", "RealVel"); None when there is no such signal.
MonitorSignal SignalByName(const std::string& name);

// The whole command line, the environment's defaults filled in where an
// option is not given. False with `error` saying why when it is bad.
bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& error);

// One command of `ardelctl shell`, as its words (the command and its own
// options and arguments, no program name). The link's options (--port,
// --baud, ...) are the shell's and are refused here; so are the commands a
// shell cannot run (monitor, scan, ports, shell) and standard input as a file.
bool ParseShellCommand(const std::vector<std::string>& words, const CommandLine& shell, CommandLine& out,
                       std::string& error);

// A line split into words as a shell would for these commands: blanks
// between words, '...' and "..." keep blanks, a backslash the next character.
// False when a quote is left open.
bool SplitCommandWords(const std::string& line, std::vector<std::string>& words);

}  // namespace ctl
