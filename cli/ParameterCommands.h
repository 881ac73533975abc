#pragma once
// ardelctl's parameter-file and monitor commands (save, diff, restore,
// monitor) and the JSON forms of read, sweep and diff. Every call these make
// to the drive goes through the two functions at the top of the .cpp.
#include "cli/CommandLine.h"
#include "cli/MonitorRecording.h"
#include "cli/RegisterWrites.h"
#include "cli/ReportCommand.h"
#include "params/ParameterFile.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class CDriveSession;

namespace ctl {

// What a command needs from outside the drive, checked before the port opens.
struct PreparedCommand {
    ParameterFile file;                            // diff, restore: read and checked whole
    std::unique_ptr<CMonitorRecording> recording;  // monitor --output: created
    ReportInputs report;                           // report: its reference file and recorded run, read
};

bool IsParameterCommand(Verb verb);

// Reads and checks the file of diff and restore, that save may create
// its file, and creates monitor's --output file; report's inputs as PrepareReport. 0 when the command may go on, else
// kExitUsage with every fault written to `err`.
int PrepareCommand(const CommandLine& cmd, PreparedCommand& prepared, std::ostream& err);

// Waits up to `ms` for the next monitor tick; true ends the monitor
// (Ctrl-C). The default sleeps.
using MonitorWait = std::function<bool(int ms)>;

// Runs save, diff, restore or monitor on an open session; returns the exit status.
// `stop` is asked between two registers of a restore: a signal it returns
// ends the restore there (InterruptedStatus of it).
int RunParameterCommand(CDriveSession& session, const CommandLine& cmd, const PreparedCommand& prepared,
                        std::ostream& out, std::ostream& err, const MonitorWait& wait = {}, const StopCheck& stop = {});

// read --json and sweep --json: {"registers": [{"address", "name", "value"}...]};
// the link check's value is null.
void PrintRegistersJson(const std::vector<int>& addresses, const std::vector<int>& values, std::ostream& out);

// A CSV field, quoted where it must be.

}  // namespace ctl
