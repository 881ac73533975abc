// ardelctl as a user runs it, against the simulator program.
#include "link/DriveRegisters.h"
#include "support/CommandRun.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs ardelctl in a process of its own against simulators started with different faults, and
// checks the exit status together with the text printed. A test starts a SimProcess, builds the
// line with Ctl from its path and hands it to RunCommand. State passes from one run to the next
// only through the simulator, so a write in one run is checked by a read in the next. Where
// nothing may be sent, the port does not exist: status 2 then means the line was refused before
// the port was tried.
std::string Ctl(const std::string& args)
{
    return std::string(ARDELCTL_PATH) + " " + args;
}

TEST(Ardelctl, SweepReadAndWriteAgainstTheSimulator)
{
    SimProcess sim;
    ASSERT_EQ(sim.Path().rfind("/dev/", 0), 0u) << sim.Path();

    CommandRun sweep = RunCommand(Ctl("--port " + sim.Path() + " sweep"));
    ASSERT_EQ(sweep.status, 0) << sweep.out;
    int rows = 0;
    // The comparison adds 1 for a newline and 0 otherwise, so a last line without its newline
    // would not be counted.
    for (char c : sweep.out)
        rows += c == '\n';
    EXPECT_EQ(rows, 1 + kRegisterCount) << sweep.out;  // a header and every register
    EXPECT_NE(sweep.out.find("Pp"), std::string::npos);

    CommandRun write = RunCommand(Ctl("--port " + sim.Path() + " write 64=321 49=-5"));
    EXPECT_EQ(write.status, 0) << write.out;
    EXPECT_NE(write.out.find("64 321 held"), std::string::npos) << write.out;
    EXPECT_NE(write.out.find("49 -5 held"), std::string::npos) << write.out;

    // A second run asks the drive again instead of relying on what write printed. 0x31 is 3 * 16 +
    // 1 = 49, and the answer names it in decimal.
    CommandRun read = RunCommand(Ctl("--port " + sim.Path() + " read 64 0x31"));
    EXPECT_EQ(read.status, 0) << read.out;
    EXPECT_EQ(read.out, "64 321\n49 -5\n");
}

TEST(Ardelctl, ExitStatusSaysWhatWentWrong)
{
    CommandRun missing = RunCommand(Ctl("--port /dev/no-such-port read 64"));
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.out.find("no such device"), std::string::npos) << missing.out;

    CommandRun bad = RunCommand(Ctl("--port /dev/no-such-port read 200"));
    EXPECT_EQ(bad.status, 2);  // refused before any port is opened
    EXPECT_NE(bad.out.find("bad address"), std::string::npos) << bad.out;

    // This port opens but nothing answers on it, so the status is 1 for the drive and not 3 for
    // the port.
    SimProcess silent("--silent");
    CommandRun none = RunCommand(Ctl("--port " + silent.Path() + " read 64"));
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("no answer"), std::string::npos) << none.out;
}

// Two runs one after the other on the same line, as a script does: the
// first leaves the port shareable, and a refusal is named with its register.
TEST(Ardelctl, RunsOneAfterAnotherAndRefusalsAreNamed)
{
    SimProcess sim;
    for (int k = 0; k < 2; ++k) {
        CommandRun read = RunCommand(Ctl("--port " + sim.Path() + " read 64"));
        EXPECT_EQ(read.status, 0) << read.out;
    }
    SimProcess refusing("--exception 2");  // the link check and the read of 64
    CommandRun refused = RunCommand(Ctl("--port " + refusing.Path() + " read 64"));
    EXPECT_EQ(refused.status, 1) << refused.out;
    // The user asked for 64, but the link check comes first and is refused, so the message names
    // its register.
    EXPECT_NE(refused.out.find("refused register 128: illegal data address (exception 2)"), std::string::npos)
        << refused.out;

    SimProcess echoing("--echo");
    CommandRun verbose = RunCommand(Ctl("--verbose --port " + echoing.Path() + " write 64=12 65=-3"));
    EXPECT_EQ(verbose.status, 0) << verbose.out;
    EXPECT_NE(verbose.out.find("echoes"), std::string::npos) << verbose.out;
    EXPECT_NE(verbose.out.find("64 12 held"), std::string::npos) << verbose.out;
    EXPECT_NE(verbose.out.find("65 -3 held"), std::string::npos) << verbose.out;

    // Each answer takes 300 ms, which is inside the 500 ms time-out, so a slow drive must not
    // count as a silent one.
    SimProcess slow("--delay 300");
    CommandRun patient = RunCommand(Ctl("--timeout 500 --port " + slow.Path() + " read 20 21"));
    EXPECT_EQ(patient.status, 0) << patient.out;
}

// The far end goes away in the middle of a sweep: ardelctl says so and ends,
// without waiting for the repeats of a silent drive.
TEST(Ardelctl, PortThatGoesAwayMidSweepEndsTheRun)
{
    // The delay stretches the sweep so that the hang-up falls before its end.
    SimProcess sim("--delay 5 --hangup-after 300");
    CommandRun sweep = RunCommand(Ctl("--port " + sim.Path() + " sweep"));
    EXPECT_EQ(sweep.status, 1) << sweep.out;
    EXPECT_NE(sweep.out.find("the port went away"), std::string::npos) << sweep.out;
}

}  // namespace

namespace {

// Register numbers and values as a user types them: a leading zero is
// decimal, never octal.
TEST(Ardelctl, LeadingZerosAreDecimal)
{
    SimProcess sim;
    // Register 8 is what 010 would mean in octal. Its line is kept to show later that the write
    // left it alone.
    CommandRun before = RunCommand(Ctl("--port " + sim.Path() + " read 8"));
    ASSERT_EQ(before.status, 0) << before.out;
    // Read as octal, 010 would be 8 and 0300 would be 192; the replies must say 10 and 300.
    CommandRun write = RunCommand(Ctl("--port " + sim.Path() + " write 010=5 64=0300"));
    EXPECT_EQ(write.status, 0) << write.out;
    EXPECT_NE(write.out.find("10 5 held"), std::string::npos) << write.out;
    EXPECT_NE(write.out.find("64 300 held"), std::string::npos) << write.out;
    CommandRun read = RunCommand(Ctl("--port " + sim.Path() + " read 8 0010 0x40"));
    EXPECT_EQ(read.status, 0) << read.out;
    // The kept line already ends in a newline, so the three lines join up. A write that landed in
    // register 8 would change the first.
    EXPECT_EQ(read.out, before.out + "10 5\n64 300\n");
}

// Refused before the port is opened (a missing port would give exit status 3).
TEST(Ardelctl, ARegisterGivenTwiceOrARestoreWithoutRegistersSendsNothing)
{
    CommandRun twice = RunCommand(Ctl("--port /dev/no-such-port write 64=1 64=2"));
    EXPECT_EQ(twice.status, 2) << twice.out;
    EXPECT_NE(twice.out.find("register 64 is given twice"), std::string::npos) << twice.out;

    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/ardel-ctl-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/empty.json";
    // There are two ways to have nothing to restore: a "screens" file with an empty list, and an
    // "all" file whose one register, 129, is not one the screens write.
    for (const char* set : {"screens", "all"}) {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "{\"format\": \"ardel-parameters\", \"version\": 1, \"set\": \"%s\", \"registers\": %s}", set,
                     std::string(set) == "all" ? "[{\"address\": 129, \"name\": \"Run status word\", \"value\": 1}]"
                                               : "[]");
        // The text may still sit in the stream's buffer until the close; ardelctl, a separate
        // process, would then find the file incomplete.
        std::fclose(f);
        CommandRun empty = RunCommand(Ctl("--port /dev/no-such-port restore " + path));
        EXPECT_EQ(empty.status, 2) << set << "\n" << empty.out;
        EXPECT_NE(empty.out.find("holds no register the screens write"), std::string::npos) << empty.out;
        EXPECT_NE(empty.out.find("nothing was sent"), std::string::npos) << empty.out;
    }
    // rmdir removes only an empty directory, so the file has to go first.
    std::remove(path.c_str());
    ::rmdir(dir);
}

// Counts the lines that start with a digit. The header "time_ms,..." and messages such as
// "ardelctl: lost ..." start with a letter and are left out.
size_t SampleRows(const std::string& out)
{
    size_t rows = 0;
    for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
        // isdigit is undefined for a negative char, hence the cast.
        if (std::isdigit(static_cast<unsigned char>(out[at])))
            ++rows;
        // Without this stop, a last line with no newline would make the step compute npos + 1,
        // which wraps to 0, and the loop would start over without end.
        if (out.find('\n', at) == std::string::npos)
            break;
    }
    return rows;
}

// A drive too slow for the period: no sample at all is a failure, and
// lost ticks are counted at the end.
TEST(Ardelctl, MonitorSaysWhatItCouldNotSample)
{
    // The first answer needs 300 ms but the run lasts 200 ms. The 500 ms time-out keeps this from
    // being a time-out instead.
    SimProcess slow("--delay 300");
    CommandRun none = RunCommand(Ctl("--timeout 500 --port " + slow.Path() + " monitor \"Real Vel\" --period 100 --duration 0.2"));
    EXPECT_EQ(none.status, 1) << none.out;
    EXPECT_EQ(SampleRows(none.out), 0u) << none.out;
    EXPECT_NE(none.out.find("ardelctl: no sample in 200 ms"), std::string::npos) << none.out;

    // An answer takes 30 ms and a tick comes every 10 ms, so ticks must be lost while some samples
    // still get through.
    SimProcess lagging("--delay 30");
    CommandRun some =
        RunCommand(Ctl("--timeout 200 --port " + lagging.Path() + " monitor \"Real Vel\" --period 10 --duration 0.6"));
    EXPECT_EQ(some.status, 0) << some.out;
    const size_t rows = SampleRows(some.out);
    EXPECT_GE(rows, 2u) << some.out;
    const auto at = some.out.find("ardelctl: lost ");
    // This has to stop the test: the scan below adds the position to a pointer, and npos would
    // point outside the text.
    ASSERT_NE(at, std::string::npos) << some.out;
    unsigned long lost = 0, ticks = 0;
    ASSERT_EQ(std::sscanf(some.out.c_str() + at, "ardelctl: lost %lu of %lu ticks", &lost, &ticks), 2) << some.out;
    EXPECT_GT(lost, 0u);
    // Each tick is either a printed row or counted as lost: 60 ticks with 42 lost must leave 18
    // rows.
    EXPECT_EQ(ticks - lost, rows) << some.out;
}

TEST(Ardelctl, HelpNamesEveryExitStatus)
{
    CommandRun help = RunCommand(Ctl("--help"));
    EXPECT_EQ(help.status, 0);
    // One of these texts spans a line break and its indent, so rewrapping the help breaks the
    // test.
    for (const char* part : {"exit status:", "  0  success", "  1  the drive", "written\n     but not read back",
                             "no sample", "  2  bad command line", "  3  the port", "  4  diff"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
}

}  // namespace
