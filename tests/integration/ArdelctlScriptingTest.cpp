// ardelctl as a script drives it: standard input and output as files,
// JSON from every command that reports, register ranges, "--", the
// environment's defaults, one link for many commands (shell), and messages
// that say what to try.
#include "support/CommandRun.h"
#include "support/PtyPair.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Json = nlohmann::json;

// The port is left to the caller, unlike a helper that always adds it, because tests here leave it
// out, repeat it or take it from the environment.
std::string Ctl(const std::string& args)
{
    return std::string(ARDELCTL_PATH) + " " + args;
}

// Standard output alone (standard error dropped).
CommandRun Out(const std::string& command)
{
    // The inner braces let the redirection cover the whole command, pipes and variable assignments
    // included. The outer ones make the result one compound command, so a redirection added after
    // it does not undo the inner one.
    return RunCommand("{ { " + command + "; } 2>/dev/null; }");
}

// A folder under /tmp that lasts as long as the object and is removed with its contents at the
// end. Keep one owner: a copy's destructor would remove the folder while the other still uses it.
class TempDir {
public:
    TempDir()
    {
        // A writable array and not a pointer to a literal, because mkdtemp writes the chosen name
        // over the X's.
        char dir[] = "/tmp/ardel-script-XXXXXX";
        if (::mkdtemp(dir))
            m_path = dir;
    }
    ~TempDir() { std::system(("rm -rf " + m_path).c_str()); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

bool Exists(const std::string& path)
{
    // Any failure of stat counts as absent. A folder counts as present just as a file does.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The steps build on each other: register 64 starts at 111, is written to 222 and is brought back
// to 111 by the restore, which the last read confirms.
TEST(ArdelctlScripting, DashIsStandardOutputForSaveAndStandardInputForDiffAndRestore)
{
    SimProcess sim("--set 64=111");
    const std::string p = "--port " + sim.Path() + " ";
    TempDir dir;
    const CommandRun saved = Out(Ctl(p + "save -"));
    ASSERT_EQ(saved.status, 0) << saved.out;
    // With false as the third argument the parser returns a discarded value and does not throw, so
    // the assertion below can print the output that was not JSON.
    const Json file = Json::parse(saved.out, nullptr, false);
    ASSERT_FALSE(file.is_discarded()) << "standard output is the parameter file alone\n" << saved.out;
    EXPECT_EQ(file["format"], "ardel-parameters");
    EXPECT_FALSE(Exists("-")) << "no file named '-'";

    // The same file through a pipe: no difference, then one after a write.
    EXPECT_EQ(RunCommand(Ctl(p + "save -") + " | " + Ctl(p + "diff -")).status, 0);
    ASSERT_EQ(RunCommand(Ctl(p + "write 64=222")).status, 0);
    // The drive and now.json both hold 222. sed changes the number only in the stream it sends on,
    // so diff sees 111 in the file against 222 in the drive. Status 4 is the answer for a
    // difference, apart from the 1 and 2 of failures.
    const CommandRun differs =
        RunCommand(Ctl(p + "save -") + " 2>/dev/null > " + (dir / "now.json") + "; " +
                   "sed 's/\"value\": 222/\"value\": 111/' " + (dir / "now.json") + " | " + Ctl(p + "diff - --json"));
    EXPECT_EQ(differs.status, 4) << differs.out;
    EXPECT_NE(differs.out.find("\"drive\": 222"), std::string::npos) << differs.out;

    // The shell gives a pipeline the status of its last command, so the status checked is that of
    // ardelctl restore and not of sed.
    const CommandRun restored =
        RunCommand("sed 's/\"value\": 222/\"value\": 111/' " + (dir / "now.json") + " | " + Ctl(p + "restore -"));
    EXPECT_EQ(restored.status, 0) << restored.out;
    EXPECT_NE(restored.out.find("64 Pp: 222 -> 111 held"), std::string::npos) << restored.out;
    EXPECT_EQ(Out(Ctl(p + "read 64")).out, "64 111\n");

    // Not a parameter file on standard input: refused, nothing sent.
    const CommandRun bad = RunCommand("echo '{' | " + Ctl(p + "restore -"));
    EXPECT_EQ(bad.status, 2) << bad.out;
    EXPECT_NE(bad.out.find("standard input: line "), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("standard input not used: nothing was sent"), std::string::npos) << bad.out;
    // There is no file to replace on standard output, so --force is refused beside "-".
    const CommandRun forced = RunCommand(Ctl(p + "save - --force"));
    EXPECT_EQ(forced.status, 2) << forced.out;
}

// A terminal on standard input is refused at once, not read until Ctrl-D.
TEST(ArdelctlScripting, ATerminalOnStandardInputIsRefused)
{
    SimProcess sim;
    PtyPair terminal;
    for (const char* verb : {"restore", "diff"}) {
        // The pseudo-terminal's slave side becomes standard input. Nothing is written to it and
        // its master stays open, so a command that tried to read it would wait and the test would
        // hang.
        const CommandRun r = RunCommand(Ctl("--port " + sim.Path() + " " + verb + " -") + " < " + terminal.SlavePath());
        EXPECT_EQ(r.status, 2) << verb << "\n" << r.out;
        EXPECT_NE(r.out.find("standard input is a terminal"), std::string::npos) << verb << "\n" << r.out;
    }
}

// One command line and one value to look for in its JSON. The word SAVED in args stands for the
// path of the saved parameter file.
struct JsonCase {
    const char* name;
    const char* args;  // after --port
    int status;
    const char* pointer;  // a JSON pointer into the document
    const char* value;    // its value, dumped
};

// One JSON document on standard output, holding what the text form says.
TEST(ArdelctlScripting, JsonFromWriteRestoreScanAndPorts)
{
    SimProcess sim("--set 64=5");
    TempDir dir;
    const std::string saved = dir / "saved.json";
    ASSERT_EQ(RunCommand(Ctl("--port " + sim.Path() + " save " + saved)).status, 0);
    ASSERT_EQ(RunCommand(Ctl("--port " + sim.Path() + " write 64=9")).status, 0);
    // The order matters, since the cases share one drive. The saved file has 64=5 and the drive 9,
    // so the dry run plans a write to 5 and leaves the drive alone. The restore after it therefore
    // still has something to write, and the second restore finds nothing left, hence a total of 0.
    const std::vector<JsonCase> cases = {
        {"write", "write 65=-5 66=7 --json", 0, "/writes/0/outcome", "\"held\""},
        {"write's read-back", "write --json 65=-5", 0, "/writes/0/readBack", "-5"},
        {"write's counts", "write 65=1 66=2 --json", 0, "/held", "2"},
        {"restore dry run", "restore SAVED --dry-run --json", 0, "/writes/0/to", "5"},
        {"restore", "restore SAVED --json", 0, "/writes/0/outcome", "\"held\""},
        {"restore's count", "restore SAVED --json", 0, "/total", "0"},
        {"scan", "scan --baud 57600 --json", 0, "/found/0/slave", "1"},
        // Address 1 answers in 8N1; address 2 is tried in 8N1 and 8E1.
        {"scan's tries", "scan --slaves 1-2 --baud 57600 --json", 0, "/tries", "3"},
    };
    for (const JsonCase& c : cases) {
        std::string args = c.args;
        // Replaces the first SAVED, five characters long; no case uses it twice.
        if (auto at = args.find("SAVED"); at != std::string::npos)
            args.replace(at, 5, saved);
        const CommandRun r = Out(Ctl("--port " + sim.Path() + " " + args));
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
        const Json doc = Json::parse(r.out, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << c.name << "\n" << r.out;
        // Stops here when the pointer leads nowhere, because at() below would throw.
        ASSERT_TRUE(doc.contains(Json::json_pointer(c.pointer))) << c.name << "\n" << r.out;
        // Compares JSON text, which keeps the type: the string held has its quotes, and a number 1
        // would not match a string "1".
        EXPECT_EQ(doc.at(Json::json_pointer(c.pointer)).dump(), c.value) << c.name << "\n" << r.out;
    }
    const CommandRun ports = Out(Ctl("ports --json"));
    const Json list = Json::parse(ports.out, nullptr, false);
    ASSERT_FALSE(list.is_discarded()) << ports.out;
    ASSERT_TRUE(list.contains("ports")) << ports.out;
    // Having no ports is a valid result with status 1, so the test passes on a machine with no
    // serial port as well.
    EXPECT_EQ(ports.status, list["ports"].empty() ? 1 : 0) << ports.out;
}

TEST(ArdelctlScripting, ReadTakesRangesAndRefusesBadOnesBeforeSending)
{
    SimProcess sim;
    const std::string p = "--port " + sim.Path() + " ";
    // Both ends of a range are included and hex is accepted: 64-66 gives three registers and
    // 0x48-0x48 gives just 72. That makes four lines, the same as when the addresses are listed
    // one by one.
    const CommandRun range = Out(Ctl(p + "read 64-66 0x48-0x48"));
    EXPECT_EQ(range.status, 0) << range.out;
    EXPECT_EQ(range.out, Out(Ctl(p + "read 64 65 66 72")).out);
    EXPECT_EQ(std::count(range.out.begin(), range.out.end(), '\n'), 4);
    // The cases also pin how an argument is split. In 64--65 the upper end is taken as -65 and
    // reported as an unknown register, while -64 has no lower end and is reported as a bad
    // address.
    struct Bad {
        const char* arg;
        const char* says;
    };
    // A missing port would be exit status 3: these never get that far.
    for (const Bad& b : {Bad{"72-64", "bad range '72-64': 72 is above 64"}, Bad{"160-165", "no register 165"},
                         Bad{"0-999", "no register 999"}, Bad{"64-", "bad range '64-'"}, Bad{"-64", "bad address"},
                         Bad{"a-b", "bad range 'a-b'"}, Bad{"1-2-3", "bad range"}, Bad{"64--65", "no register -65"}}) {
        const CommandRun r = RunCommand(Ctl("--port /dev/no-such-port read ") + b.arg);
        EXPECT_EQ(r.status, 2) << b.arg << "\n" << r.out;
        EXPECT_NE(r.out.find(b.says), std::string::npos) << b.arg << "\n" << r.out;
    }
}

TEST(ArdelctlScripting, DoubleDashEndsTheOptions)
{
    SimProcess sim;
    const std::string p = "--port " + sim.Path() + " ";
    // A negative value after the equals sign needs no "--", and putting it there must change
    // nothing. 0x40 is 64, so all three forms print the same line, with the address in decimal.
    for (const char* form : {"write 64=-5", "write -- 64=-5", "write -- 0x40=-5"}) {
        const CommandRun r = Out(Ctl(p + form));
        EXPECT_EQ(r.status, 0) << form << "\n" << r.out;
        EXPECT_EQ(r.out, "64 -5 held (reads -5)\n") << form;
    }
    EXPECT_EQ(Out(Ctl(p + "read -- 64")).out, "64 -5\n");
    // After "--" an option is an argument, and refused as one.
    const CommandRun after = RunCommand(Ctl("--port /dev/no-such-port read -- --json"));
    // The port does not exist, so status 2 also shows that the arguments were checked before it
    // was opened.
    EXPECT_EQ(after.status, 2) << after.out;
    EXPECT_NE(after.out.find("bad address '--json'"), std::string::npos) << after.out;
}

TEST(ArdelctlScripting, ABareRunPrintsTheUsageOnStandardError)
{
    // Out drops standard error, so an empty result means that no usage text went to standard
    // output. The second run keeps both streams and finds it there.
    const CommandRun bare = Out(ARDELCTL_PATH);
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.out, "");
    const CommandRun usage = RunCommand(std::string(ARDELCTL_PATH));
    EXPECT_NE(usage.out.find("Usage: ardelctl"), std::string::npos) << usage.out;
    EXPECT_NE(usage.out.find("Subcommands:"), std::string::npos) << usage.out;
}

TEST(ArdelctlScripting, EnvironmentGivesPortBaudAndSlaveTheCommandLineWins)
{
    SimProcess sim("--set 64=77");
    // An assignment in front of a command sets the variable for that command alone, so nothing
    // leaks into later runs or into the test program.
    const std::string env = "ARDEL_PORT=" + sim.Path() + " ";
    EXPECT_EQ(Out(env + Ctl("read 64")).out, "64 77\n");
    // The environment names a port that cannot be opened, so the read succeeds only if --port
    // takes its place. The ARDEL_SLAVE=9 line below does the same for --slave.
    EXPECT_EQ(Out("ARDEL_PORT=/dev/no-such-port " + Ctl("read 64 --port " + sim.Path())).out, "64 77\n");
    EXPECT_EQ(Out(env + "ARDEL_BAUD=57600 ARDEL_SLAVE=1 " + Ctl("read 64")).out, "64 77\n");
    EXPECT_EQ(Out(env + "ARDEL_SLAVE=9 " + Ctl("--slave 1 read 64")).out, "64 77\n");

    // The same variable with no --slave to override it: address 9 is really used, nothing answers
    // there, and the message names the address that was tried.
    const CommandRun other = RunCommand(env + "ARDEL_SLAVE=9 " + Ctl("read 64"));
    EXPECT_EQ(other.status, 1) << other.out;
    EXPECT_NE(other.out.find("from address 9"), std::string::npos) << other.out;
    struct Bad {
        const char* env;
        const char* says;
    };
    // Each message must begin with the variable's name, since the user typed no option that could
    // be at fault.
    for (const Bad& b : {Bad{"ARDEL_BAUD=1234", "ARDEL_BAUD: bad baud rate '1234'"},
                         Bad{"ARDEL_SLAVE=0", "ARDEL_SLAVE: bad slave address '0'"},
                         Bad{"ARDEL_SLAVE=x", "ARDEL_SLAVE: bad slave address 'x'"}}) {
        const CommandRun r = RunCommand(env + b.env + " " + Ctl("read 64"));
        EXPECT_EQ(r.status, 2) << b.env << "\n" << r.out;
        EXPECT_NE(r.out.find(b.says), std::string::npos) << b.env << "\n" << r.out;
    }
    // scan finds the rate: ARDEL_BAUD does not narrow it.
    const CommandRun scan = Out(env + "ARDEL_BAUD=9600 " + Ctl("scan --json"));
    EXPECT_EQ(scan.status, 0) << scan.out;
    // An exact count, so a change to the rates, formats or addresses that scan tries by default,
    // or to their order, can show up here.
    EXPECT_NE(scan.out.find("\"tries\": 6"), std::string::npos) << scan.out;
}

TEST(ArdelctlScripting, TheSimulatorSaysItsVersion)
{
    const CommandRun v = RunCommand(std::string(DRIVE_SIM_PATH) + " --version");
    EXPECT_EQ(v.status, 0) << v.out;
    // rfind with position 0 tries only the start of the text, which makes this a test for a
    // prefix.
    EXPECT_EQ(v.out.rfind("ardel-drive-sim ", 0), 0u) << v.out;
    // The name, a blank and the newline come to 17 characters, so anything longer holds some
    // version text. The version itself is not pinned.
    EXPECT_GT(v.out.size(), std::string("ardel-drive-sim \n").size()) << v.out;
}

TEST(ArdelctlScripting, MessagesInArdelctlsOwnWords)
{
    struct Case {
        const char* line;
        const char* says;
    };
    // The port called a is never meant to be opened: each line must be refused with status 2 for
    // how it is written. The quoted empty value reaches ardelctl as an empty argument, so both
    // ways of giving an empty port are covered.
    for (const Case& c : {Case{"--port= read 64", "--port: empty"}, Case{"--port '' read 64", "--port: empty"},
                          Case{"--port a --port b read 64", "--port is given twice"},
                          Case{"--port a read 64 --baud", "--baud needs a value"},
                          Case{"--port a --verbose=x read 64", "--verbose takes no value"},
                          Case{"--port a monitor x --period 1 --period 2", "--period is given twice"}}) {
        const CommandRun r = RunCommand(Ctl(c.line));
        EXPECT_EQ(r.status, 2) << c.line << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.line << "\n" << r.out;
        // Phrases that must not show up in any of the messages, even when the expected text is
        // there beside them.
        for (const char* raw : {"At Most", "required but received", "required PATH missing", "Could not convert",
                                "not expected", "no such device"})
            EXPECT_EQ(r.out.find(raw), std::string::npos) << c.line << "\n" << r.out;
    }
}

TEST(ArdelctlScripting, NoAnswerSaysWhatToTry)
{
    SimProcess silent("--silent");
    // The rate and the address are given so that the message can be seen to repeat what was asked
    // for.
    const CommandRun read = RunCommand(Ctl("--port " + silent.Path() + " --baud 38400 --slave 3 read 64"));
    EXPECT_EQ(read.status, 1) << read.out;
    EXPECT_NE(
        read.out.find("no answer at 38400 baud from address 3: try `ardelctl scan`, or another --baud or --slave"),
        std::string::npos)
        << read.out;
    // A single rate keeps the scan short. The advice differs from that of read: a scan has already
    // varied the settings, so it suggests a longer timeout.
    const CommandRun scan = RunCommand(Ctl("--port " + silent.Path() + " scan --baud 9600"));
    EXPECT_EQ(scan.status, 1) << scan.out;
    EXPECT_NE(scan.out.find("no drive answered"), std::string::npos) << scan.out;
    EXPECT_NE(scan.out.find(": try a longer --timeout"), std::string::npos) << scan.out;
}

// Standard error a terminal: the try in hand, rewritten in place; a pipe: nothing extra.
TEST(ArdelctlScripting, ScanShowsProgressOnlyOnATerminal)
{
    SimProcess sim;
    PtyPair terminal;
    // Only standard error goes to the terminal; standard output is still captured, so the result
    // line does not mix with the progress text.
    const CommandRun onTerminal = RunCommand("{ " + Ctl("--port " + sim.Path() + " scan --slaves 1-2 --baud 57600") +
                                             " 2>" + terminal.SlavePath() + "; }");
    EXPECT_EQ(onTerminal.status, 0) << onTerminal.out;
    std::string shown;
    char buf[4096];
    // The command has ended, so its output is already waiting in the terminal. The loop reads
    // until 200 ms pass with nothing new, which avoids a read that would block for ever.
    for (pollfd p{terminal.MasterFd(), POLLIN, 0}; ::poll(&p, 1, 200) > 0;) {
        const ssize_t n = ::read(terminal.MasterFd(), buf, sizeof buf);
        // Reading the master side can fail once the slave side is closed, so an error ends the
        // loop just as an end of file does.
        if (n <= 0)
            break;
        shown.append(buf, static_cast<size_t>(n));
    }
    // With two addresses at one rate, address 1 answers in 8N1 and address 2 is tried in 8N1 and
    // 8E1. These two lines check the first and the last of the three tries; each starts with a
    // carriage return, which takes the cursor back to the start of the line.
    EXPECT_NE(shown.find("\rtrying 57600 baud 8N1, address 1 of 2..."), std::string::npos) << shown;
    EXPECT_NE(shown.find("\rtrying 57600 baud 8E1, address 2 of 2..."), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\n"), std::string::npos) << "rewritten in place\n" << shown;

    const CommandRun piped = RunCommand(Ctl("--port " + sim.Path() + " scan --slaves 1-2 --baud 57600"));
    EXPECT_EQ(piped.status, 0);
    // The exact match covers standard error too, so one leftover progress text or carriage return
    // would fail it.
    EXPECT_EQ(piped.out, "--baud 57600 --slave 1\n") << piped.out;
}

TEST(ArdelctlScripting, MonitorLeavesNoFileWithoutASample)
{
    TempDir dir;
    // The delay of 300 is below the timeout of 500, so the drive still counts as answering, but it
    // is longer than the 0.2 s of the run, which ends without a sample.
    SimProcess slow("--delay 300");
    const std::string slowRun = dir / "slow.csv";
    const CommandRun none = RunCommand(Ctl("--timeout 500 --port " + slow.Path() +
                                           " monitor \"Real Vel\" --period 100 --duration 0.2 --output " + slowRun));
    EXPECT_EQ(none.status, 1) << none.out;
    EXPECT_FALSE(Exists(slowRun)) << "a file with only the header";

    // Here the drive never answers, so the command fails on the link and not for want of time; the
    // file must be absent in this case too.
    SimProcess silent("--silent");
    const std::string silentRun = dir / "silent.csv";
    const CommandRun noLink =
        RunCommand(Ctl("--port " + silent.Path() + " monitor \"Real Vel\" --duration 0.2 --output " + silentRun));
    EXPECT_EQ(noLink.status, 1) << noLink.out;
    EXPECT_FALSE(Exists(silentRun)) << "an empty file";

    // The counterpart to the two cases above: with an answering drive the same command does leave
    // a file, so its absence there means something.
    SimProcess sim;
    const std::string run = dir / "run.csv";
    ASSERT_EQ(RunCommand(Ctl("--port " + sim.Path() + " monitor \"Real Vel\" --duration 0.3 --output " + run)).status,
              0);
    EXPECT_TRUE(Exists(run)) << "a run with samples keeps its file";
}

}  // namespace
