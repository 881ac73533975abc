// ardelctl shell: commands from standard input on one link, one JSON line each.
#include "support/CommandRun.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Feeds command text to the ardelctl shell through a temporary file and checks the JSON lines and
// the exit status that come back. Each test starts its own simulator and passes its path as the
// port, so register values carry over between the commands and runs of one test but not between
// tests. Shell does the running and parsing, and the tests compare its ShellRun with tables of
// expected results.
struct ShellRun {
    int status;
    std::vector<Json> lines;
    std::string out;
};

// Runs the shell with `input` on its standard input; standard error dropped.
ShellRun Shell(const std::string& options, const std::string& input)
{
    // A writable array, because mkstemp replaces the X's in place and the finished name goes into
    // the command below.
    char path[] = "/tmp/ardel-shell-input-XXXXXX";
    const int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    // A short write would drop commands unnoticed; empty input passes, as 0 bytes written equals
    // size 0.
    EXPECT_EQ(::write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fd);
    const CommandRun r =
        RunCommand("{ " + std::string(ARDELCTL_PATH) + " " + options + " shell < " + path + " 2>/dev/null; }");
    ::unlink(path);
    ShellRun run{r.status, {}, r.out};
    std::istringstream lines(r.out);
    // Parsing without exceptions turns a line that is not JSON into a discarded value, so it still
    // counts as a line and the test can report it.
    for (std::string line; std::getline(lines, line);)
        run.lines.push_back(Json::parse(line, nullptr, false));
    return run;
}

struct LineCase {
    const char* command;
    int status;
    const char* pointer;  // into the line's JSON
    // Compared as JSON text, so a string keeps its quotes (\"held\") while a number stands bare
    // (-5).
    const char* value;    // dumped
};

TEST(ArdelctlShell, EachCommandGivesOneJsonLineWithItsResultOrError)
{
    SimProcess sim("--set 64=41");
    // The order matters, since all cases run in one shell: the first read sees the 41 set at the
    // start, the later ones the -5 just written.
    const std::vector<LineCase> cases = {
        {"read 64", 0, "/result/registers/0/value", "41"},
        {"write 64=-5", 0, "/result/writes/0/outcome", "\"held\""},
        {"read 64-65", 0, "/result/registers/0/value", "-5"},
        {"  read \"64\"  ", 0, "/command", "\"read \\\"64\\\"\""},
        {"sweep", 0, "/result/registers/164/address", "164"},
        {"read 200", 2, "/error", "\"bad address '200' (0 to 164)\""},
        {"read 64 --baud 9600", 2, "/error",
         "\"--baud goes on the shell's own command line (ardelctl --baud ... shell)\""},
        {"monitor \"Real Vel\"", 2, "/error", "\"monitor does not run in the shell\""},
        {"diff -", 2, "/error", "\"- is the shell's own input: give a file\""},
        {"read '64", 2, "/error", "\"a quote is not closed\""},
        {"erase", 2, "/error", "\"unknown command 'erase'\""},
        {"diff /no/such/file.json", 2, "/status", "2"},
    };
    std::string input = "# a comment, then an empty line\n\n";
    for (const LineCase& c : cases)
        input += std::string(c.command) + "\n";
    const ShellRun run = Shell("--port " + sim.Path(), input);
    // Stops here on a mismatch, because the loop indexes run.lines by case.
    ASSERT_EQ(run.lines.size(), cases.size()) << run.out;
    for (size_t i = 0; i < cases.size(); ++i) {
        const LineCase& c = cases[i];
        const Json& line = run.lines[i];
        ASSERT_FALSE(line.is_discarded()) << c.command << "\n" << run.out;
        EXPECT_EQ(line["line"], static_cast<int>(i) + 3) << c.command;
        EXPECT_EQ(line["status"], c.status) << c.command << "\n" << line.dump();
        // Checked before at(), which would throw on a missing path and hide the output.
        ASSERT_TRUE(line.contains(Json::json_pointer(c.pointer))) << c.command << "\n" << line.dump();
        EXPECT_EQ(line.at(Json::json_pointer(c.pointer)).dump(), c.value) << c.command << "\n" << line.dump();
    }
    EXPECT_EQ(run.status, 2) << "the worst of the commands'";
}

struct StatusCase {
    const char* input;
    int status;
    size_t lines;
};

TEST(ArdelctlShell, EndsAtQuitOrTheEndAndExitsWithTheWorstStatus)
{
    SimProcess sim;
    const std::string p = "--port " + sim.Path();
    // The second input lacks a final newline, yet its last command must run. In the third, quit
    // comes before the bad read 999, so one line and status 0 remain; quit itself prints no line.
    for (const StatusCase& c :
         {StatusCase{"", 0, 0}, StatusCase{"read 64\nread 65", 0, 2}, StatusCase{"read 64\nquit\nread 999\n", 0, 1},
          StatusCase{"read 999\nread 64\n", 2, 2}, StatusCase{"write 64=1\nquit", 0, 1}}) {
        const ShellRun run = Shell(p, c.input);
        EXPECT_EQ(run.status, c.status) << c.input << "\n" << run.out;
        EXPECT_EQ(run.lines.size(), c.lines) << c.input << "\n" << run.out;
    }
    EXPECT_EQ(Shell("--port /dev/no-such-port", "read 64\n").status, 3);
    SimProcess silent("--silent");
    const ShellRun none = Shell("--port " + silent.Path(), "read 64\n");
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.lines.empty()) << "the link check failed: no command ran\n" << none.out;
}

// A diff that finds differences ranks below a drive that did not answer.
TEST(ArdelctlShell, ADifferenceRanksBelowAFailureOfTheDrive)
{
    SimProcess sim;
    char dir[] = "/tmp/ardel-shell-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/a.json";
    const ShellRun saved = Shell("--port " + sim.Path(), "save " + file + "\nwrite 64=4321\ndiff " + file + "\n");
    ASSERT_EQ(saved.lines.size(), 3u) << saved.out;
    // Index 2 is the diff, after the lines of save and write.
    EXPECT_EQ(saved.lines[2]["status"], 4) << saved.out;
    EXPECT_EQ(saved.lines[2]["result"]["differences"][0]["drive"], 4321) << saved.out;
    EXPECT_EQ(saved.status, 4);
    EXPECT_EQ(std::system(("rm -rf " + std::string(dir)).c_str()), 0);
}

}  // namespace
