// ardelctl: read, write and sweep the drive's registers from the command line,
// keep them in parameter files and sample the monitor signals.
#include "cli/CommandLine.h"
#include "cli/DriveSession.h"
#include "link/LinkEventText.h"
#include "cli/ParameterCommands.h"
#include "cli/PortsCommand.h"
#include "cli/RegisterWrites.h"
#include "cli/ScanCommand.h"
#include "cli/StandardOutput.h"
#include "cli/StopSignals.h"
#include "params/RegisterMap.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

using namespace ctl;

namespace {

std::string RefusalText(int address, int code)
{
    return "the drive refused register " + std::to_string(address) + ": " + ExceptionName(code) + " (exception " +
           std::to_string(code) + ")";
}

int Fail(const CDriveSession& session, CDriveSession::Result r)
{
    if (r == CDriveSession::Result::Refused && !session.Refusals().empty()) {
        for (const CDriveSession::Refusal& f : session.Refusals())
            std::fprintf(stderr, "ardelctl: %s\n", RefusalText(f.address, f.code).c_str());
    } else if (r == CDriveSession::Result::TooSlow) {
        std::fprintf(stderr, "ardelctl: %s\n", TooSlowText(session.TooSlowLatencyMs()).c_str());
    } else {
        std::fprintf(stderr, "ardelctl: %s\n", CDriveSession::ResultText(r));
    }
    return kExitDrive;
}

// Each register's line as it is done, then the counts when not all held.
int WriteAndReport(CDriveSession& session, const std::vector<std::pair<int, int>>& writes)
{
    using Kind = CDriveSession::WriteOutcome::Kind;
    size_t held = 0, written = 0, notTaken = 0;
    auto report = [&](size_t, const CDriveSession::WriteOutcome& o) {
        switch (o.kind) {
        case Kind::Held:
            ++held;
            PrintOut("%d %d held (reads %d)\n", o.address, o.value, o.readBack);
            break;
        case Kind::NotHeld:
            PrintOut("%d %d NOT held (reads %d)\n", o.address, o.value, o.readBack);
            break;
        case Kind::Refused:
            PrintOut("%d %d refused: %s (exception %d)\n", o.address, o.value, ExceptionName(o.code), o.code);
            break;
        case Kind::Written:
            ++written;
            PrintOut("%d %d written, not read back\n", o.address, o.value);
            break;
        case Kind::NoAnswer:
            ++notTaken;
            PrintOut("%d %d not taken: no answer\n", o.address, o.value);
            break;
        }
        std::cout.flush();  // each line as it is done
    };
    const WriteRun run = WriteOneByOne(session, writes, report, [] { return TakeStopSignal(0); });
    const size_t total = writes.size();
    if (run.stopSignal != 0) {
        PrintOut("interrupted: wrote %zu of %zu\n", run.done, total);
        return InterruptedStatus(run.stopSignal);
    }
    if (held == total)
        return 0;
    const CDriveSession::Result r = run.result;
    if (CDriveSession::LinkGone(r) || r == CDriveSession::Result::CrcError)
        std::fprintf(stderr, "ardelctl: %s\n", CDriveSession::ResultText(r));
    else
        std::fprintf(stderr, "ardelctl: not every register holds the value written\n");
    std::fprintf(stderr, "ardelctl: %zu of %zu held, %zu written but not read back, %zu not taken\n", held, total,
                 written, notTaken);
    return kExitDrive;
}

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

    if (cmd.verb == Verb::Scan)
        return RunScan(cmd, std::cout, std::cerr);
    if (cmd.verb == Verb::Ports)
        return PrintPorts(ListSerialAdapters(), std::cout, std::cerr);

    // Files are read and checked, and the monitor's signals set up, before the port opens.
    PreparedCommand prepared;
    if (int status = PrepareCommand(cmd, prepared, std::cerr))
        return status;
    // The monitor stops between two samples, write and restore between two
    // registers, each where the stop signals are taken (before the port
    // opens: the link's threads inherit the mask).
    if (cmd.verb == Verb::Monitor || cmd.verb == Verb::Write || (cmd.verb == Verb::Restore && !cmd.dryRun))
        BlockStopSignals();

    CDriveSession session;
    session.State().SetSlaveAddress(cmd.slave);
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
        return Fail(session, r);
    if (cmd.verbose)
        std::fprintf(stderr, "ardelctl: %s\n",
                     session.LineEchoes() ? "the adapter echoes what it sends; its echo is skipped"
                                          : "no echo on the line");

    if (IsParameterCommand(cmd.verb))
        return RunParameterCommand(session, cmd, prepared, std::cout, std::cerr, WaitForStopSignal,
                                   [] { return TakeStopSignal(0); });

    if (cmd.verb == Verb::Read) {
        std::vector<int> values;
        auto r = session.Read(cmd.addresses, values);
        if (r != CDriveSession::Result::Ok)
            return Fail(session, r);
        if (cmd.json) {
            PrintRegistersJson(cmd.addresses, values, std::cout);
            return 0;
        }
        for (size_t i = 0; i < cmd.addresses.size(); ++i) {
            if (cmd.addresses[i] == kRegLinkCheck)
                PrintOut("%d link check answered\n", cmd.addresses[i]);
            else
                PrintOut("%d %d\n", cmd.addresses[i], values[i]);
        }
        return 0;
    }

    if (cmd.verb == Verb::Write)
        return WriteAndReport(session, cmd.writes);

    // Sweep: every register, with its name where the map names it.
    std::vector<int> addresses;
    for (int a = 0; a < kRegisterCount; ++a)
        addresses.push_back(a);
    std::vector<int> values;
    auto r = session.Read(addresses, values);
    if (r != CDriveSession::Result::Ok)
        return Fail(session, r);
    if (cmd.json) {
        PrintRegistersJson(addresses, values, std::cout);
        return 0;
    }
    PrintOut("%-5s %-6s %-8s %s\n", "addr", "hex", "value", "name");
    for (int a = 0; a < kRegisterCount; ++a) {
        const char* name = RegisterNameOf(a);
        if (a == kRegLinkCheck)
            PrintOut("%-5d 0x%02X   %-8s %s\n", a, a, "answered", name ? name : "");
        else
            PrintOut("%-5d 0x%02X   %-8d %s\n", a, a, values[static_cast<size_t>(a)], name ? name : "");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A file size limit then fails the write (EFBIG) instead of killing the
    // process with a half-written file beside the one it was to replace.
    std::signal(SIGXFSZ, SIG_IGN);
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
