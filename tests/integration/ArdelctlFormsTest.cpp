// The command-line conventions: options before or after the command, as
// --opt VALUE or --opt=VALUE, help everywhere, the version.
#include "support/CommandRun.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs ardelctl command lines through RunCommand and judges them by exit status and printed text.
// Lines that must work are given a simulated drive's port. Lines that must be refused name a port
// that does not exist, or none, so that status 2 shows the refusal came from the command line and
// not from the port.
std::string Ctl(const std::string& args)
{
    return std::string(ARDELCTL_PATH) + " " + args;
}

TEST(ArdelctlForms, OptionsBeforeOrAfterTheCommandWithOrWithoutEquals)
{
    // The value is set here so that the exact output below proves the read reached this simulator.
    SimProcess sim("--set 64=4321");
    const std::string p = sim.Path();
    for (const std::string& form :
         {"read 64 --port " + p, "--port=" + p + " read 64", "--port " + p + " read 64", "read --port=" + p + " 64",
          "read 64 --baud=57600 --port " + p, "--timeout=200 read --slave 1 64 --port=" + p}) {
        CommandRun r = RunCommand(Ctl(form));
        EXPECT_EQ(r.status, 0) << form << "\n" << r.out;
        EXPECT_EQ(r.out, "64 4321\n") << form;
    }
    CommandRun monitor = RunCommand(Ctl("monitor --period=50 \"Real Vel\" --duration=0.3 --port=" + p));
    EXPECT_EQ(monitor.status, 0) << monitor.out;
    // rfind with position 0 returns 0 only when the output starts with the text. Only the header
    // is fixed; the samples after it vary.
    EXPECT_EQ(monitor.out.rfind("time_ms,Real Vel\n", 0), 0u) << monitor.out;
}

TEST(ArdelctlForms, HelpForEachCommandAndTheVersion)
{
    struct Case {
        const char* line;
        const char* shows;
    };
    // Status 0 is expected even with a port named or three operands given to diff, so help has to
    // win over running the command.
    for (const Case& c : {Case{"read --help", "ardelctl read"}, Case{"read -h", "ADDR"},
                          Case{"--port /dev/x write --help", "ADDR=VALUE"}, Case{"monitor --help", "--output FILE"},
                          Case{"monitor -h", "Real Vel"}, Case{"scan --help", "--slaves A-B"},
                          Case{"scan --help", "at most"}, Case{"save -h", "--force"}, Case{"-h", "scan"},
                          Case{"--help", "--slave N"}, Case{"diff 1 2 3 --help", "FILE"}}) {
        CommandRun r = RunCommand(Ctl(c.line));
        EXPECT_EQ(r.status, 0) << c.line << "\n" << r.out;
        EXPECT_NE(r.out.find(c.shows), std::string::npos) << c.line << "\n" << r.out;
    }
    CommandRun readHelp = RunCommand(Ctl("read --help"));
    EXPECT_EQ(readHelp.out.find("--dry-run"), std::string::npos) << "another command's option\n" << readHelp.out;

    CommandRun version = RunCommand(Ctl("--version"));
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("ardelctl ", 0), 0u) << version.out;
    // The bare "ardelctl " with its newline is 10 characters, so at least one character of version
    // must stand between them.
    EXPECT_GT(version.out.size(), std::string("ardelctl \n").size()) << version.out;
}

TEST(ArdelctlForms, BadLinesExitTwoAndSendNothing)
{
    // The lines include an option without its value, a value given to --json, an unknown option
    // and options the read command does not take.
    for (const char* line :
         {"read 64 --port", "--port=/dev/no-such-port read 64 --json=1 --all",
          "--port /dev/no-such-port --baud=1200 read 64", "--bogus read 64",
          "--port /dev/no-such-port read 64 --period=5", "--json --port /dev/no-such-port read 64"}) {
        CommandRun r = RunCommand(Ctl(line));
        EXPECT_EQ(r.status, 2) << line << "\n" << r.out;
        EXPECT_NE(r.out.find("--help"), std::string::npos) << line << "\n" << r.out;
    }
}

}  // namespace
