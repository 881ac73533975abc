// ardelctl: read, write and sweep the drive's registers from the command line,
// keep them in parameter files and sample the monitor signals.
#include "cli/CommandLine.h"
#include "cli/DriveSession.h"
#include "cli/ParameterCommands.h"
#include "params/RegisterMap.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <pthread.h>
#include <string>
#include <vector>

using namespace ctl;

namespace {

const char* ResultText(CDriveSession::Result r)
{
    switch (r) {
    case CDriveSession::Result::Ok:
        return "ok";
    case CDriveSession::Result::NoAnswer:
        return "no answer from the drive";
    case CDriveSession::Result::CrcError:
        return "an answer failed the CRC check (Data validation errors)";
    case CDriveSession::Result::Mismatch:
        return "the drive does not hold the value written";
    case CDriveSession::Result::NotOpen:
        return "port not open";
    }
    return "?";
}

int Fail(CDriveSession::Result r)
{
    std::fprintf(stderr, "ardelctl: %s\n", ResultText(r));
    return kExitDrive;
}

// Ctrl-C, a terminal hang-up, kill and a closed output pipe end the monitor
// between two samples. The signals stay blocked in every thread (the link's
// threads inherit the mask) and are taken only while the monitor waits.
sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&set, s);
    return set;
}

bool WaitForStopSignal(int ms)
{
    const sigset_t set = StopSignals();
    timespec timeout{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    for (;;) {
        const int s = sigtimedwait(&set, nullptr, &timeout);
        if (s > 0)
            return true;
        if (errno != EINTR)
            return false;  // EAGAIN: the time is up
    }
}

}  // namespace

int main(int argc, char** argv)
{
    CommandLine cmd;
    std::string error;
    if (!ParseCommandLine(argc, argv, cmd, error)) {
        std::fprintf(stderr, "ardelctl: %s\n%s", error.c_str(), Usage().c_str());
        return kExitUsage;
    }
    if (cmd.help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }

    // Files are read and checked, and the monitor's signals set up, before the port opens.
    PreparedCommand prepared;
    if (int status = PrepareCommand(cmd, prepared, std::cerr))
        return status;
    if (cmd.verb == Verb::Monitor) {
        const sigset_t set = StopSignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
    }

    CDriveSession session;
    std::string why;
    if (!session.Open(cmd.port, cmd.baud, cmd.lineMode, why)) {
        std::fprintf(stderr, "ardelctl: %s\n", why.c_str());
        return kExitPort;
    }

    if (IsParameterCommand(cmd.verb))
        return RunParameterCommand(session, cmd, prepared, std::cout, std::cerr, WaitForStopSignal);

    if (cmd.verb == Verb::Read) {
        std::vector<int> values;
        auto r = session.Read(cmd.addresses, values);
        if (r != CDriveSession::Result::Ok)
            return Fail(r);
        if (cmd.json) {
            PrintRegistersJson(cmd.addresses, values, std::cout);
            return 0;
        }
        for (size_t i = 0; i < cmd.addresses.size(); ++i) {
            if (cmd.addresses[i] == kRegLinkCheck)
                std::printf("%d link check answered\n", cmd.addresses[i]);
            else
                std::printf("%d %d\n", cmd.addresses[i], values[i]);
        }
        return 0;
    }

    if (cmd.verb == Verb::Write) {
        std::vector<int> readBack;
        auto r = session.Write(cmd.writes, readBack);
        if (r != CDriveSession::Result::Ok && r != CDriveSession::Result::Mismatch)
            return Fail(r);
        bool allHeld = true;
        for (size_t i = 0; i < cmd.writes.size(); ++i) {
            const bool held = static_cast<int16_t>(cmd.writes[i].second & 0xFFFF) == readBack[i];
            allHeld = allHeld && held;
            std::printf("%d %d %s (reads %d)\n", cmd.writes[i].first, cmd.writes[i].second,
                        held ? "held" : "NOT held", readBack[i]);
        }
        return allHeld ? 0 : Fail(CDriveSession::Result::Mismatch);
    }

    // Sweep: every register, with its name where the map names it.
    std::vector<int> addresses;
    for (int a = 0; a < kRegisterCount; ++a)
        addresses.push_back(a);
    std::vector<int> values;
    auto r = session.Read(addresses, values);
    if (r != CDriveSession::Result::Ok)
        return Fail(r);
    if (cmd.json) {
        PrintRegistersJson(addresses, values, std::cout);
        return 0;
    }
    std::printf("%-5s %-6s %-8s %s\n", "addr", "hex", "value", "name");
    for (int a = 0; a < kRegisterCount; ++a) {
        const char* name = RegisterNameOf(a);
        if (a == kRegLinkCheck)
            std::printf("%-5d 0x%02X   %-8s %s\n", a, a, "answered", name ? name : "");
        else
            std::printf("%-5d 0x%02X   %-8d %s\n", a, a, values[a], name ? name : "");
    }
    return 0;
}
