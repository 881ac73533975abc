// Recording the monitor to CSV: the header and the rows as the ticks and
// samples come, what is written when, the report, and a recording whose
// process is killed keeping every row it had finished.
#include "monitor/MonitorRecorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kNone = static_cast<int>(MonitorSignal::None);
constexpr int kRealPos = static_cast<int>(MonitorSignal::RealPos);
constexpr int kRealVel = static_cast<int>(MonitorSignal::RealVel);
constexpr int kVelCmd = static_cast<int>(MonitorSignal::VelCmd);

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The cells after the two time columns.
std::string Cells(const std::string& row)
{
    const size_t first = row.find(',');
    const size_t second = row.find(',', first + 1);
    return second == std::string::npos ? std::string() : row.substr(second);
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/ardel-record-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_path = m_dir + "/run.csv";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void Start(const std::array<int, 4>& signals)
    {
        std::string error;
        ASSERT_TRUE(m_rec.Start(m_path, signals, {"Real Pos", "Real Vel", "Vel, Cmd", "Real Pos"}, 100, 5000, error))
            << error;
    }
    void Tick(const std::array<int, 4>& signals, int64_t atMs)
    {
        m_rec.Tick(signals, atMs, CMonitorRecorder::WallClock::now());
    }

    std::string m_dir, m_path;
    CMonitorRecorder m_rec;
};

TEST_F(RecorderTest, HeaderNamesTheChannelsThatHaveASignal)
{
    Start({kRealPos, kNone, kVelCmd, kRealPos});
    EXPECT_EQ(Lines(m_path), std::vector<std::string>{"time,time_ms,CN1 Real Pos,\"CN3 Vel, Cmd\",CN4 Real Pos"});
}

TEST_F(RecorderTest, EachRowIsInTheFileAsSoonAsItsSamplesAre)
{
    const std::array<int, 4> signals = {kRealPos, kRealVel, kNone, kRealPos};
    Start(signals);
    Tick(signals, 5000);
    m_rec.Sample(kRealPos, 48000);
    EXPECT_EQ(Lines(m_path).size(), 1u) << "Real Vel is still awaited";
    m_rec.Sample(kRealVel, -7);
    ASSERT_EQ(Lines(m_path).size(), 2u) << "complete: written before the next tick";
    EXPECT_EQ(Cells(Lines(m_path)[1]), ",48000,-7,48000") << "two channels on one signal both get it";
    EXPECT_EQ(Lines(m_path)[1].substr(Lines(m_path)[1].find(',')), ",0,48000,-7,48000");

    // A pair left out (its words of two moments) leaves its cells empty.
    Tick(signals, 5100);
    m_rec.LeftOut(kRealPos);
    m_rec.Sample(kRealVel, 3);
    // A tick lost to a busy line makes no row; one whose answers did not all
    // come is written at the next tick with their cells empty, one with none
    // of them is lost too.
    m_rec.LostTick();
    Tick(signals, 5300);
    m_rec.Sample(kRealVel, 4);
    Tick(signals, 5400);
    m_rec.LeftOut(kRealPos);
    // CN2 switched away from Real Vel: its column is no longer read and the row does not wait for it.
    Tick({kRealPos, kVelCmd, kNone, kRealPos}, 5500);
    m_rec.Sample(kVelCmd, 99);  // no column of its own
    m_rec.Sample(kRealPos, 1);
    const std::vector<std::string> lines = Lines(m_path);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2].substr(lines[2].find(',')), ",100,,3,");
    EXPECT_EQ(lines[3].substr(lines[3].find(',')), ",300,,4,");
    EXPECT_EQ(lines[4].substr(lines[4].find(',')), ",500,1,,1");

    Tick(signals, 5600);
    m_rec.Sample(kRealVel, 8);
    const CMonitorRecorder::Summary s = m_rec.Stop(5650);
    EXPECT_FALSE(m_rec.Recording());
    ASSERT_EQ(Lines(m_path).size(), 6u) << "Stop writes the open row";
    EXPECT_EQ(Lines(m_path)[5].substr(Lines(m_path)[5].find(',')), ",600,,8,");
    EXPECT_EQ(s.rows, 5);
    EXPECT_EQ(s.lostTicks, 2);
    EXPECT_EQ(s.elapsedMs, 650);
    EXPECT_EQ(s.error, "");
}

TEST_F(RecorderTest, ATickStoppedBeforeAnyAnswerIsNeitherARowNorLost)
{
    const std::array<int, 4> signals = {kRealPos, kNone, kNone, kNone};
    Start(signals);
    Tick(signals, 5000);
    const CMonitorRecorder::Summary s = m_rec.Stop(5010);
    EXPECT_EQ(Lines(m_path).size(), 1u);
    EXPECT_EQ(s.rows, 0);
    EXPECT_EQ(s.lostTicks, 0) << "the line kept up; the user stopped";
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenSaysWhy)
{
    std::string error;
    EXPECT_FALSE(m_rec.Start(m_dir + "/no/such/dir.csv", {kRealPos, kNone, kNone, kNone}, {}, 100, 0, error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(m_rec.Recording());
    EXPECT_FALSE(m_rec.Start("/dev/full", {kRealPos, kNone, kNone, kNone}, {}, 100, 0, error));
    EXPECT_EQ(error, "No space left on device");
    EXPECT_FALSE(m_rec.Recording());
}

TEST(RecordingReportTest, SaysRowsAndWhenTicksWereLostTheRate)
{
    struct Case {
        CMonitorRecorder::Summary summary;
        const char* report;
    };
    const Case cases[] = {
        {{"run.csv", 30, 0, 3000, 100, ""}, "Recorded 30 rows to run.csv"},
        {{"run.csv", 1, 0, 100, 100, ""}, "Recorded 1 row to run.csv"},
        {{"run.csv", 15, 15, 3000, 100, ""},
         "Recorded 15 rows to run.csv; the line could not keep 100 ms: lost 15 of 30 ticks, 5.0 rows/s instead of "
         "10.0"},
        // 9.985 rows/s rounds to the asked 10.0: the decimals that show the loss.
        {{"run.csv", 1335, 2, 133700, 100, ""},
         "Recorded 1335 rows to run.csv; the line could not keep 100 ms: lost 2 of 1337 ticks, 9.99 rows/s instead of "
         "10.00"},
        {{"run.csv", 19997, 3, 2000000, 100, ""},
         "Recorded 19997 rows to run.csv; the line could not keep 100 ms: lost 3 of 20000 ticks, 9.998 rows/s instead "
         "of 10.000"},
        // A rate that does not show the loss at all (the run took longer than its ticks): the count alone.
        {{"run.csv", 10000, 1, 1000000, 100, ""},
         "Recorded 10000 rows to run.csv; the line could not keep 100 ms: lost 1 of 10001 ticks"},
        {{"run.csv", 4, 0, 900, 200, "No space left on device"},
         "Recorded 4 rows to run.csv, then the file could not be written (No space left on device): the recording "
         "stopped there"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordingReport(c.summary), c.report);
}

TEST(IsoLocalTimeTest, HasMillisecondsAndTheOffset)
{
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    const auto t = CMonitorRecorder::WallClock::time_point(std::chrono::milliseconds(1766336703123));
    struct Case {
        const char* tz;
        const char* text;
    };
    for (const Case& c : {Case{"UTC", "2025-12-21T17:05:03.123+00:00"}, Case{"CET-1", "2025-12-21T18:05:03.123+01:00"},
                          Case{"<-0330>3:30", "2025-12-21T13:35:03.123-03:30"}}) {
        setenv("TZ", c.tz, 1);
        tzset();
        EXPECT_EQ(IsoLocalTime(t), c.text) << c.tz;
    }
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A file size limit (SIGXFSZ ignored, as the programs do) stops the
// recording like a full disk; wherever the limit cuts the row being written,
// in its time, in a value or right at its start, the file keeps the whole
// rows before it and nothing of that row: no value cut short is left to read
// as a number. A child writes under the limit and says how it ended.
TEST_F(RecorderTest, AWriteCutShortLeavesOnlyWholeRows)
{
    const std::array<int, 4> signals = {kRealPos, kRealVel, kNone, kNone};
    struct Case {
        const char* where;
        long long intoSecondRow;  // bytes of the second row that fit; less than 0: all but as many
    };
    const std::string firstRowTail = ",0,-30156,48000\n";
    for (const Case& c :
         {Case{"at the row's start", 0}, Case{"in the row's time", 7}, Case{"in the row's last value", -4}}) {
        SCOPED_TRACE(c.where);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            CMonitorRecorder rec;
            std::string error;
            if (!rec.Start(m_path, signals, {"Real Pos", "Real Vel", "", ""}, 100, 0, error))
                _exit(10);
            rec.Tick(signals, 0, CMonitorRecorder::WallClock::now());
            rec.Sample(kRealPos, -30156);
            rec.Sample(kRealVel, 48000);
            struct stat st {};
            if (::stat(m_path.c_str(), &st) != 0)
                _exit(11);
            // The second row's time is as long as the first's; its ",100" is two
            // characters longer than ",0". All but 4 leaves ",-30156,48".
            const long long header =
                static_cast<long long>(std::string("time,time_ms,CN1 Real Pos,CN2 Real Vel\n").size());
            const long long secondRow = st.st_size - header + 2;
            const long long into = c.intoSecondRow >= 0 ? c.intoSecondRow : secondRow + c.intoSecondRow;
            const rlimit limit{static_cast<rlim_t>(st.st_size + into), RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(12);
            rec.Tick(signals, 100, CMonitorRecorder::WallClock::now());
            rec.Sample(kRealPos, -30156);
            rec.Sample(kRealVel, 48000);
            if (!rec.Failed())
                _exit(13);
            const CMonitorRecorder::Summary s = rec.Stop(200);
            _exit(s.rows == 1 && s.error == std::strerror(EFBIG) ? 0 : 14);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the recording did not stop at the limit with one row and EFBIG";
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back(), '\n') << "a torn last row: " << all;
        const std::vector<std::string> lines = Lines(m_path);
        EXPECT_EQ(lines.size(), 2u) << all;
        if (lines.size() >= 2) {
            EXPECT_EQ(lines[1].substr(lines[1].find(',')), firstRowTail.substr(0, firstRowTail.size() - 1));
        }
    }
}

// A child records a row every 10 ms and says so on a pipe after each; it is
// killed once it has said 20. Every row it finished is in the file, whole.
TEST_F(RecorderTest, AKilledRecordingKeepsEveryRowItFinished)
{
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(said[0]);
        CMonitorRecorder rec;
        std::string error;
        const std::array<int, 4> signals = {kRealPos, kRealVel, kNone, kNone};
        if (!rec.Start(m_path, signals, {"Real Pos", "Real Vel", "", ""}, 10, 0, error))
            _exit(1);
        for (int32_t i = 0;; ++i) {
            rec.Tick(signals, i * 10, CMonitorRecorder::WallClock::now());
            rec.Sample(kRealPos, i);
            rec.Sample(kRealVel, -i);
            const char one = 'r';
            if (write(said[1], &one, 1) != 1)
                _exit(2);
            usleep(10'000);
        }
    }
    close(said[1]);
    int rows = 0;
    char c = 0;
    while (rows < 20 && read(said[0], &c, 1) == 1)
        ++rows;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (read(said[0], &c, 1) == 1)  // said after we stopped counting, before the kill
        ++rows;
    close(said[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;

    const std::vector<std::string> lines = Lines(m_path);
    ASSERT_EQ(static_cast<int>(lines.size()), rows + 1);
    for (int i = 0; i < rows; ++i)
        EXPECT_EQ(Cells(lines[static_cast<size_t>(i + 1)]), "," + std::to_string(i) + "," + std::to_string(-i));
}

}  // namespace
