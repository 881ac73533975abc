#pragma once
// ardelctl's read, sweep and write on an open session, text or JSON, and
// the words a failed exchange is reported in.
#include "cli/CommandLine.h"
#include "cli/DriveSession.h"
#include "cli/RegisterWrites.h"

#include <ostream>
#include <string>

namespace ctl {

// What `r` means, in the words ardelctl prints; a drive that did not answer
// comes with what to try (the baud rate and address asked, scan).
std::string FailureText(const CommandLine& cmd, const CDriveSession& session, CDriveSession::Result r);
// FailureText on `err`, each line "ardelctl: ..."; returns kExitDrive.
int ReportFailure(const CommandLine& cmd, const CDriveSession& session, CDriveSession::Result r, std::ostream& err);

// read, sweep and write; each returns the exit status. `stop` is asked
// between two registers of a write.
int RunRead(CDriveSession& session, const CommandLine& cmd, std::ostream& out, std::ostream& err);
int RunSweep(CDriveSession& session, const CommandLine& cmd, std::ostream& out, std::ostream& err);
int RunWrite(CDriveSession& session, const CommandLine& cmd, std::ostream& out, std::ostream& err,
             const StopCheck& stop);

// One write's outcome as JSON names it: "held", "not-held", "refused",
// "written-not-read-back", "not-taken".
const char* OutcomeName(CDriveSession::WriteOutcome::Kind kind);

}  // namespace ctl
