// ardelctl as a user runs it, against the simulator program.
#include "link/DriveRegisters.h"
#include "params/ParameterFile.h"
#include "support/CommandRun.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>

#include <regex>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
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

// Noise on the line is repeated, not fatal: a damaged answer's request goes
// out again like an unanswered one, and --verbose shows every frame, the
// damage and the repeat, and the link's counts at the end.
TEST(Ardelctl, ADamagedAnswerIsRepeatedAndTheTraceShowsEveryFrame)
{
    SimProcess sim("--corrupt 2");
    CommandRun run = RunCommand(Ctl("--port " + sim.Path() + " read 64 65 --verbose"));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("64 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("65 "), std::string::npos) << run.out;
    const std::regex sent(R"(ardelctl: +\d+\.\d{3} -> 01 03 00 80 00 01 85 E2  read 128\n)");
    const std::regex damaged(R"(ardelctl: +\d+\.\d{3} <- 01 03 02 [0-9A-F ]{11}  128 CRC error\n)");
    const std::regex repeat(R"(-> 01 03 00 80 00 01 85 E2  read 128, repeat 1\n)");
    const std::regex answer(R"(<- 01 03 02 [0-9A-F ]{11}  64 in \d+\.\d\d ms\n)");
    for (const auto& [what, re] : {std::pair<const char*, const std::regex&>{"the link check sent", sent},
                                   {"the damaged answer", damaged},
                                   {"the repeat", repeat},
                                   {"64's answer", answer}})
        EXPECT_TRUE(std::regex_search(run.out, re)) << what << "\n" << run.out;
    EXPECT_NE(run.out.find("ardelctl: link: 3 exchanges, 2 repeats, 2 CRC errors, 0 exceptions, 0 unasked answers; "
                           "latency min "),
              std::string::npos)
        << run.out;

    // Without --verbose: the values, nothing on standard error.
    SimProcess quiet("--corrupt 1");
    CommandRun plain = RunCommand(Ctl("--port " + quiet.Path() + " read 64") + " 2>&1 >/dev/null");
    EXPECT_EQ(plain.status, 0) << plain.out;
    EXPECT_EQ(plain.out, "");

    // Every answer damaged: the repeats run out, and the message says so.
    SimProcess broken("--corrupt 1000");
    CommandRun lost = RunCommand(Ctl("--port " + broken.Path() + " read 64"));
    EXPECT_EQ(lost.status, 1) << lost.out;
    EXPECT_NE(lost.out.find("damaged"), std::string::npos) << lost.out;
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

    char dir[] = "/tmp/ardel-ctl-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/empty.json";
    for (const char* set : {"screens", "all"}) {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(
            f, "{\"format\": \"ardel-parameters\", \"version\": 1, \"set\": \"%s\", \"registers\": %s}", set,
            std::string(set) == "all" ? "[{\"address\": 129, \"name\": \"Run status word\", \"value\": 1}]" : "[]");
        std::fclose(f);
        CommandRun empty = RunCommand(Ctl("--port /dev/no-such-port restore " + path));
        EXPECT_EQ(empty.status, 2) << set << "\n" << empty.out;
        EXPECT_NE(empty.out.find("holds no register the screens write"), std::string::npos) << empty.out;
        EXPECT_NE(empty.out.find("nothing was sent"), std::string::npos) << empty.out;
    }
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
    SimProcess slow("--delay 300");
    CommandRun none =
        RunCommand(Ctl("--timeout 500 --port " + slow.Path() + " monitor \"Real Vel\" --period 100 --duration 0.2"));
    EXPECT_EQ(none.status, 1) << none.out;
    EXPECT_EQ(SampleRows(none.out), 0u) << none.out;
    EXPECT_NE(none.out.find("ardelctl: no sample in 200 ms"), std::string::npos) << none.out;

    SimProcess lagging("--delay 30");
    CommandRun some =
        RunCommand(Ctl("--timeout 200 --port " + lagging.Path() + " monitor \"Real Vel\" --period 10 --duration 0.6"));
    EXPECT_EQ(some.status, 0) << some.out;
    const size_t rows = SampleRows(some.out);
    EXPECT_GE(rows, 2u) << some.out;
    const auto at = some.out.find("ardelctl: lost ");
    ASSERT_NE(at, std::string::npos) << some.out;
    unsigned long lost = 0, ticks = 0;
    ASSERT_EQ(std::sscanf(some.out.c_str() + at, "ardelctl: lost %lu of %lu ticks", &lost, &ticks), 2) << some.out;
    EXPECT_GT(lost, 0u);
    EXPECT_EQ(ticks - lost, rows) << some.out;
}

TEST(Ardelctl, HelpNamesEveryExitStatus)
{
    CommandRun help = RunCommand(Ctl("--help"));
    EXPECT_EQ(help.status, 0);
    for (const char* part :
         {"exit status:", "  0  success", "  1  the drive", "written\n     but not read back", "no sample",
          "  2  bad command line", "standard output could not be written", "  3  the port", "  4  diff"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
}

}  // namespace

namespace {

// Each command that prints, its standard output unable to take it: exit
// status 2 and the reason on standard error, never a silent success.
struct OutputCase {
    const char* name;
    const char* args;  // after --port
    const char* redirect;
    const char* reason;
};

TEST(ArdelctlOutput, AFailedWriteToStandardOutputIsExitStatusTwo)
{
    SimProcess sim;
    char dir[] = "/tmp/ardel-out-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string d = dir;
    const std::string saved = d + "/saved.json";
    ASSERT_EQ(RunCommand(Ctl("--port " + sim.Path() + " save " + saved)).status, 0);
    const std::string full = "> /dev/full";
    // A file size limit of one block: the failure comes on the way, not only at the end.
    const std::string limited = "> " + d + "/limited.txt";
    const std::vector<OutputCase> cases = {
        {"read", "read 64 65", "> /dev/full", "No space left on device"},
        {"read --json", "read 64 --json", "> /dev/full", "No space left on device"},
        {"sweep", "sweep", "> /dev/full", "No space left on device"},
        {"sweep --json", "sweep --json", "> /dev/full", "No space left on device"},
        {"sweep past a size limit", "sweep", "limited", "File too large"},
        {"write", "write 64=12", "> /dev/full", "No space left on device"},
        {"save", "save --force SAVED2", "> /dev/full", "No space left on device"},
        {"diff", "diff SAVED --json", "> /dev/full", "No space left on device"},
        {"restore", "restore SAVED", "> /dev/full", "No space left on device"},
        {"restore --dry-run", "restore SAVED --dry-run", "> /dev/full", "No space left on device"},
        {"monitor", "monitor \"Real Vel\" --period 20 --duration 0.3", "> /dev/full", "No space left on device"},
        // Every signal in each row, so that even a slow host's few rows pass the limit.
        {"monitor past a size limit",
         "monitor \"Pos Cmd\" \"Real Pos\" \"Pos Error\" \"Vel Cmd\" \"Real Vel\" \"Vel Error\" "
         "\"Torque Current Cmd\" \"Real Torque Current\" --period 5 --duration 2",
         "limited", "File too large"},
        {"--help", "--help", "> /dev/full", "No space left on device"},
    };
    for (const OutputCase& c : cases) {
        std::string args = c.args;
        for (auto [key, value] : {std::pair<std::string, std::string>{"SAVED2", d + "/again.json"},
                                  std::pair<std::string, std::string>{"SAVED", saved}})
            if (auto at = args.find(key); at != std::string::npos)
                args.replace(at, key.size(), value);
        const bool limit = std::string(c.redirect) == "limited";
        // Standard error to the test, standard output where the case sends it.
        const std::string command = std::string("{ ") + (limit ? "ulimit -f 1; " : "") +
                                    Ctl("--port " + sim.Path() + " " + args) + " 2>&3 " + (limit ? limited : full) +
                                    "; } 3>&1";
        const CommandRun r = RunCommand(command);
        EXPECT_EQ(r.status, 2) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(std::string("ardelctl: cannot write to standard output: ") + c.reason), std::string::npos)
            << c.name << "\n"
            << r.out;
    }
    // The same commands with room for their output succeed.
    for (const char* args : {"read 64 65", "sweep", "write 64=12", "--help"}) {
        const CommandRun r = RunCommand(Ctl("--port " + sim.Path() + " " + args) + " > " + d + "/room.txt");
        EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
        EXPECT_EQ(r.out.find("cannot write"), std::string::npos) << args << "\n" << r.out;
    }
    EXPECT_EQ(std::system(("rm -rf " + d).c_str()), 0);
}

// ardelctl run with its standard output and error on one pipe; the test
// reads what it prints as it prints it.
class CtlProcess {
public:
    explicit CtlProcess(const std::vector<std::string>& args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv{const_cast<char*>(ARDELCTL_PATH)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(ARDELCTL_PATH, argv.data());
            _exit(127);
        }
        close(fds[1]);
        m_fd = fds[0];
    }
    ~CtlProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_fd >= 0)
            close(m_fd);
    }
    pid_t Pid() const { return m_pid; }
    const std::string& Out() const { return m_out; }

    // Reads until `text` was printed or the output ended; false then.
    bool ReadUntil(const std::string& text)
    {
        while (m_out.find(text) == std::string::npos)
            if (!ReadSome())
                return false;
        return true;
    }
    // Reads to the end and waits for the process; its wait status.
    int Finish()
    {
        while (ReadSome()) {
        }
        return Wait();
    }

private:
    bool ReadSome()
    {
        if (m_fd < 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        // A hung run fails the test instead of hanging it.
        if (poll(&p, 1, 30000) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = read(m_fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        m_out.append(buf, static_cast<size_t>(n));
        return true;
    }
    int Wait()
    {
        int status = -1;
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
            m_pid = -1;
        return status;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_out;
};

// The drive's values of `addresses`, as ardelctl reads them.
std::map<int, int> DriveValues(const SimProcess& sim, const std::vector<int>& addresses)
{
    std::string args = "--port " + sim.Path() + " read";
    for (int a : addresses)
        args += " " + std::to_string(a);
    const CommandRun r = RunCommand(Ctl(args));
    EXPECT_EQ(r.status, 0) << r.out;
    std::map<int, int> values;
    std::istringstream in(r.out);
    for (int a = 0, v = 0; in >> a >> v;)
        values[a] = v;
    return values;
}

struct InterruptCase {
    const char* verb;  // "restore" or "write"
    int signal;
    int status;
};

void PrintTo(const InterruptCase& c, std::ostream* os)
{
    *os << c.verb << " stopped by " << strsignal(c.signal) << ", exit status " << c.status;
}

class ArdelctlInterrupted : public ::testing::TestWithParam<InterruptCase> {};

// A stop signal in the middle of a restore or a write: the register in hand
// is finished, each register done was reported as it was done, the run says
// how far it came and exits with the signal's status. The drive holds the
// new value of exactly the registers reported.
TEST_P(ArdelctlInterrupted, FinishesTheRegisterInHandAndSaysHowFarItCame)
{
    const InterruptCase& c = GetParam();
    const bool restore = std::string(c.verb) == "restore";
    SimProcess sim("--delay 20");  // each register's write and read-back take a while
    std::vector<std::pair<int, int>> wanted;
    int v = -30000;
    for (int a : ScreenWrittenRegisters()) {
        wanted.emplace_back(a, v);
        v += 1999;
    }
    std::vector<int> addresses;
    for (auto [a, value] : wanted)
        addresses.push_back(a);
    const std::map<int, int> before = DriveValues(sim, addresses);
    ASSERT_EQ(before.size(), wanted.size());
    size_t toWrite = 0;
    for (auto [a, value] : wanted)
        toWrite += before.at(a) != value;

    char dir[] = "/tmp/ardel-stop-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/wanted.json";
    std::vector<std::string> args = {"--port", sim.Path(), c.verb};
    if (restore) {
        ParameterFile file;
        for (auto [a, value] : wanted)
            file.registers.push_back({a, static_cast<int16_t>(value)});
        std::string error;
        ASSERT_TRUE(SaveParameterFile(path, file, false, error)) << error;
        args.push_back(path);
    } else {
        for (auto [a, value] : wanted)
            args.push_back(std::to_string(a) + "=" + std::to_string(value));
        toWrite = wanted.size();  // write sends every register given
    }

    CtlProcess run(args);
    ASSERT_GT(run.Pid(), 0);
    ASSERT_TRUE(run.ReadUntil(" held")) << run.Out();  // the first register done
    kill(run.Pid(), c.signal);
    const int status = run.Finish();
    const std::string out = run.Out();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << out;

    // The registers reported, each held.
    std::set<int> reported;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.find(" held") == std::string::npos)
            continue;
        EXPECT_EQ(line.find("NOT held"), std::string::npos) << line;
        reported.insert(std::stoi(line));
    }
    EXPECT_GE(reported.size(), 1u) << out;
    EXPECT_LT(reported.size(), toWrite) << out;
    const std::string interrupted =
        restore ? "interrupted: restored " + std::to_string(reported.size()) + " of " + std::to_string(toWrite) +
                      " registers from " + path + "\n"
                : "interrupted: wrote " + std::to_string(reported.size()) + " of " + std::to_string(toWrite) + "\n";
    EXPECT_NE(out.find(interrupted), std::string::npos) << out;
    EXPECT_EQ(out.find(interrupted), out.size() - interrupted.size()) << "the last line\n" << out;
    // No summary of a finished run beside it.
    EXPECT_EQ(out.find(restore ? "\nrestored " : " held, "), std::string::npos) << out;

    // On the drive: the new value in exactly the registers reported (and
    // in those that held it before).
    const std::map<int, int> after = DriveValues(sim, addresses);
    for (auto [a, value] : wanted) {
        const bool wasThere = before.at(a) == value;
        EXPECT_EQ(after.at(a) == value, reported.count(a) == 1 || wasThere) << "register " << a << "\n" << out;
    }
    std::remove(path.c_str());
    ::rmdir(dir);
}

INSTANTIATE_TEST_SUITE_P(Signals, ArdelctlInterrupted,
                         ::testing::Values(InterruptCase{"restore", SIGINT, 130},
                                           InterruptCase{"restore", SIGTERM, 143},
                                           InterruptCase{"restore", SIGHUP, 129}, InterruptCase{"write", SIGINT, 130},
                                           InterruptCase{"write", SIGTERM, 143}, InterruptCase{"write", SIGHUP, 129}),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) {
                             return std::string(info.param.verb) + "_" +
                                    (info.param.signal == SIGINT    ? "SIGINT"
                                     : info.param.signal == SIGTERM ? "SIGTERM"
                                                                    : "SIGHUP");
                         });

}  // namespace
