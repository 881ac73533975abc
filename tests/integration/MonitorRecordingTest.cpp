// monitor --output: every sample in the file as it is taken, so that a run
// that ends any way, killed too, leaves every row before its end.
#include "support/CommandRun.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's in place, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/ardel-record-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        file = m_dir + "/run.csv";
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so the file goes first. A test may end without a
        // file, and the failed remove then does no harm.
        std::remove(file.c_str());
        ::rmdir(m_dir.c_str());
    }
    std::vector<std::string> Lines() const
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        // Checked on the raw text, because getline returns an unterminated last line just like a
        // whole one. A missing or empty file passes here and yields no lines.
        EXPECT_TRUE(all.empty() || all.back() == '\n') << "a torn last row";
        std::vector<std::string> lines;
        std::string line;
        std::istringstream split(all);
        while (std::getline(split, line))
            lines.push_back(line);
        return lines;
    }
    // Every row: its ISO time, its ms, one cell per signal; the ms rising.
    void ExpectRows(const std::vector<std::string>& lines, size_t signals) const
    {
        ASSERT_FALSE(lines.empty());
        // Group 2 is the ms and group 3 the cells, each with its leading comma: after the time,
        // ",100,12,-3" gives 100 and ",12,-3". A cell may be empty.
        const std::regex row(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d),(\d+)((,-?\d*)*))");
        // Starts below zero so that a first row at 0 ms counts as rising.
        long long before = -1;
        for (size_t i = 1; i < lines.size(); ++i) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(lines[i], m, row)) << lines[i];
            const long long ms = std::stoll(m[2]);
            EXPECT_GT(ms, before) << lines[i];
            before = ms;
            // Two signals make four cells (time, ms and two values), hence three commas.
            EXPECT_EQ(static_cast<size_t>(std::count(lines[i].begin(), lines[i].end(), ',')), signals + 1) << lines[i];
        }
    }

    std::string file;

protected:
    std::string m_dir;
};

std::string Ctl(const std::string& args)
{
    return std::string(ARDELCTL_PATH) + " " + args;
}

TEST_F(Recording, ThreeSecondsAtOneHundredMsAreThirtyRows)
{
    SimProcess sim;
    CommandRun run = RunCommand(
        Ctl("--port " + sim.Path() + " monitor \"Real Vel\" \"Pos Cmd\" --period 100 --duration 3 --output " + file));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("0,"), std::string::npos) << "rows go to the file only:\n" << run.out;
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "time,time_ms,Real Vel,Pos Cmd");
    ExpectRows(lines, 2);
    const long long rows = static_cast<long long>(lines.size()) - 1;
    // 3 s at 100 ms is 30 samples; one more or less is allowed for the ticks at either end.
    EXPECT_GE(rows, 29) << run.out;
    EXPECT_LE(rows, 31) << run.out;
}

TEST_F(Recording, AKilledRunLeavesEveryRowBeforeTheKill)
{
    SimProcess sim;
    // exec puts ardelctl in the shell's place under the same pid. Without it the kill could end
    // the shell alone and leave the recorder writing.
    const std::string command =
        "exec " + Ctl("--port " + sim.Path() + " monitor \"Real Pos\" \"Vel Error\" --period 100 --output " + file);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // What the file holds just before the kill stays, and nothing is torn.
    const size_t before = Lines().size();
    // SIGKILL cannot be caught, so the process gets no chance to flush: rows found afterwards had
    // already left it.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> lines = Lines();
    ExpectRows(lines, 2);
    EXPECT_GE(lines.size(), before);
    EXPECT_LE(lines.size(), before + 1);  // at most the row written as the kill came
    EXPECT_GE(lines.size() - 1, 15u) << "about 20 ticks in 2 s";
    // The text after the first comma starts with the ms, and stoll stops at the next comma:
    // "1900,5,-3" gives 1900.
    const long long lastMs = std::stoll(lines.back().substr(lines.back().find(',') + 1));
    EXPECT_GE(lastMs, 1500);
}

TEST_F(Recording, AnExistingFileIsKeptUnlessForcedAndAFailedStartLeavesNoFile)
{
    {
        std::ofstream(file) << "an earlier run\n";
    }
    SimProcess sim;
    CommandRun refused =
        RunCommand(Ctl("--port " + sim.Path() + " monitor \"Real Vel\" --duration 0.3 --output " + file));
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.out.find("--force"), std::string::npos) << refused.out;
    EXPECT_EQ(Lines(), std::vector<std::string>{"an earlier run"});

    CommandRun forced =
        RunCommand(Ctl("--port " + sim.Path() + " monitor \"Real Vel\" --duration 0.3 --force --output=" + file));
    EXPECT_EQ(forced.status, 0) << forced.out;
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "time,time_ms,Real Vel");
    ExpectRows(lines, 1);
    // Cleared so that a file found after the next run could only have been made by that run.
    std::remove(file.c_str());

    CommandRun noPort = RunCommand(Ctl("--port /dev/no-such-port monitor \"Real Vel\" --output " + file));
    EXPECT_EQ(noPort.status, 3) << noPort.out;
    EXPECT_NE(::access(file.c_str(), F_OK), 0) << "left behind by a run that never started";
}

// Symbolic links are followed as a parameter file's save follows them: a link
// to a file still to be made makes it, a link to an existing file counts as
// that file (kept without --force, replaced with it), and the link stays.
TEST_F(Recording, ALinkIsFollowedAndStaysALink)
{
    const std::string target = m_dir + "/target.csv";
    ASSERT_EQ(::symlink("target.csv", file.c_str()), 0);
    SimProcess sim;
    const std::string run = Ctl("--port " + sim.Path() + " monitor \"Real Vel\" --duration 0.3 --output " + file);
    auto isLink = [&] {
        struct stat st {};
        return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    };

    CommandRun dangling = RunCommand(run);
    EXPECT_EQ(dangling.status, 0) << dangling.out;
    EXPECT_TRUE(isLink());
    std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "time,time_ms,Real Vel");

    {
        std::ofstream(target) << "an earlier run\n";
    }
    CommandRun refused = RunCommand(run);
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.out.find(file + ": exists (--force replaces it)"), std::string::npos) << refused.out;
    EXPECT_EQ(Lines(), std::vector<std::string>{"an earlier run"});

    CommandRun forced = RunCommand(run + " --force");
    EXPECT_EQ(forced.status, 0) << forced.out;
    EXPECT_TRUE(isLink());
    lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "time,time_ms,Real Vel");
    ExpectRows(lines, 1);

    // A run that never starts removes the file it made, not the link.
    std::remove(target.c_str());
    CommandRun noPort = RunCommand(Ctl("--port /dev/no-such-port monitor \"Real Vel\" --output " + file));
    EXPECT_EQ(noPort.status, 3) << noPort.out;
    EXPECT_TRUE(isLink());
    EXPECT_NE(::access(target.c_str(), F_OK), 0) << "left behind by a run that never started";
    std::remove(file.c_str());
}

// A file size limit for the commands this process runs (they inherit it);
// the limit of this process itself is back as it was at the end of the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        const rlimit limit{bytes, m_saved.rlim_max};
        m_bSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }
    bool Set() const { return m_bSet; }

private:
    rlimit m_saved{};
    bool m_bSet = false;
};

// A full disk or a file size limit ends the run: it says so and fails as for
// a file that cannot be written, and the file keeps whole rows only, none
// torn and no value cut short. Of two limits a byte apart, at most one can
// fall right at the end of a row: the other cuts one.
TEST_F(Recording, AFileSizeLimitLeavesOnlyWholeRows)
{
    SimProcess sim;
    for (const rlim_t limit : {rlim_t{300}, rlim_t{301}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        std::remove(file.c_str());
        CommandRun run{};
        {
            FileSizeLimit limited(limit);
            ASSERT_TRUE(limited.Set());
            run = RunCommand(Ctl("--port " + sim.Path() +
                                 " monitor \"Real Pos\" \"Real Vel\" --period 10 --duration 5 --output " + file));
        }
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.out.find("ardelctl: " + file + ": cannot be written (File too large)"), std::string::npos)
            << run.out;
        const std::vector<std::string> lines = Lines();
        ASSERT_GE(lines.size(), 2u) << "the header and some rows fit in " << limit << " bytes";
        EXPECT_EQ(lines[0], "time,time_ms,Real Pos,Real Vel");
        ExpectRows(lines, 2);
    }
}

TEST_F(Recording, ALineThatCannotKeepThePeriodSaysTheRateItAchieved)
{
    SimProcess lagging("--delay 30");
    CommandRun run = RunCommand(Ctl("--timeout 200 --port " + lagging.Path() +
                                    " monitor \"Real Vel\" --period 10 --duration 0.6 --output " + file));
    EXPECT_EQ(run.status, 0) << run.out;
    const size_t rows = Lines().size() - 1;
    double rate = 0, wanted = 0;
    const auto at = run.out.find("ardelctl: achieved ");
    ASSERT_NE(at, std::string::npos) << run.out;
    ASSERT_EQ(std::sscanf(run.out.c_str() + at, "ardelctl: achieved %lf samples/s of the %lf", &rate, &wanted), 2)
        << run.out;
    EXPECT_DOUBLE_EQ(wanted, 100.0);
    EXPECT_LT(rate, 40.0) << run.out;  // a 30 ms drive: at most 33 a second
    // 18 rows in 0.6 s would be 30 a second; the margin of 6 a second is worth 3.6 rows.
    EXPECT_NEAR(rate, static_cast<double>(rows) / 0.6, 6.0) << run.out;
    EXPECT_NE(run.out.find("ardelctl: lost "), std::string::npos) << run.out;
}

}  // namespace
