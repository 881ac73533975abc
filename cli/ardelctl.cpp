// ardelctl: read, write and sweep the drive's registers from the command line,
// keep them in parameter files and sample the monitor signals.
#include "cli/CommandLine.h"
#include "cli/CommandTable.h"
#include "cli/DriveSession.h"
#include "cli/ParameterCommands.h"
#include "cli/RegisterCommands.h"
#include "cli/ReportCommand.h"
#include "cli/StandardOutput.h"
#include "cli/StopSignals.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef ARDEL_REPORT_PDF
#include "report/ReportPdfApp.h"
#endif

using namespace ctl;

namespace {

int RunOnLink(CDriveSession& session, const CommandInfo& command, const CommandLine& cmd,
              const PreparedCommand& prepared);

int Run(const CommandLine& cmd)
{
    if (cmd.help) {
        PrintOut("%s", cmd.helpText.c_str());
        return 0;
    }
    if (cmd.version) {
        PrintOut("%s\n", VersionText().c_str());
        return 0;
    }

    const CommandInfo& command = *FindCommand(cmd.verb);
    if (command.alone)
        return command.alone(cmd);

    // Files are read and checked, and the monitor's signals set up, before the port opens.
    PreparedCommand prepared;
    if (int status = PrepareCommand(cmd, prepared, std::cerr))
        return status;
    // The monitor stops between two samples, write and restore between two
    // registers, each where the stop signals are taken (before the port
    // opens: the link's threads inherit the mask).
    if (command.stopsBetweenSteps && !cmd.dryRun)
        BlockStopSignals();

    CDriveSession session;
    session.State().SetSlaveAddress(cmd.slave);
    session.SetWireTrace(cmd.verbose);
    session.SetLineFormat(cmd.format);
    const int status = RunOnLink(session, command, cmd, prepared);
    if (cmd.verbose)
        std::fprintf(stderr, "ardelctl: link: %s\n", LinkCountsText(session.Counts()).c_str());
    return status;
}

int RunOnLink(CDriveSession& session, const CommandInfo& command, const CommandLine& cmd,
              const PreparedCommand& prepared)
{
    std::string why;
    if (!session.Open(cmd.port, cmd.baud, cmd.lineMode, why, cmd.timeoutMs)) {
        if (prepared.recording)
            prepared.recording->Discard();
        std::fprintf(stderr, "ardelctl: %s\n", why.c_str());
        return kExitPort;
    }
    // The link check first: it tells whether the drive answers at all, and
    // whether the adapter echoes what it sends (then every echo is skipped).
    // Its answer is proven with the command's own values.
    if (auto r = session.CheckLink(); r != CDriveSession::Result::Ok)
        return ReportFailure(cmd, session, r, std::cerr);
    if (cmd.verbose)
        std::fprintf(
            stderr, "ardelctl: %s\n",
            session.LineEchoes() ? "the adapter echoes what it sends; its echo is skipped" : "no echo on the line");

    return command.onLink(session, cmd, prepared,
                          CommandIo{std::cout, std::cerr, WaitForStopSignal, [] { return TakeStopSignal(0); }});
}

}  // namespace

int main(int argc, char** argv)
{
    // A file size limit then fails the write (EFBIG) instead of killing the
    // process with a half-written file beside the one it was to replace.
    std::signal(SIGXFSZ, SIG_IGN);
#ifdef ARDEL_REPORT_PDF
    SetReportPdfRenderer(&RenderReportPdfWithoutWindows);
#endif
    if (argc <= 1) {
        std::fputs(Usage().c_str(), stderr);
        return kExitUsage;
    }
    CommandLine cmd;
    std::string error;
    if (!ParseCommandLine(argc, argv, cmd, error)) {
        std::fprintf(stderr, "ardelctl: %s\nTry 'ardelctl --help' (or 'ardelctl COMMAND --help').\n", error.c_str());
        return kExitUsage;
    }
    // Whatever a command printed must have reached standard output.
    WatchStandardOutput();
    return FinishStandardOutput(Run(cmd));
}
