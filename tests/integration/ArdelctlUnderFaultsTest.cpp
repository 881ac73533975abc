// Every command of ardelctl against a drive that takes one fault at one
// request: an answer sent again, another device's answer, a late or lost
// answer, a second device at the address, answers out of order. Whatever the
// fault, each command either prints (saves, compares, writes) only values
// that are their registers' own and ends as it would on a clean line, or it
// ends with exit status 1 and says what it saw; and the drive is only ever
// written values the user typed or the file holds.
#include "link/DriveRegisters.h"
#include "params/ParameterFile.h"
#include "support/CommandRun.h"
#include "support/FaultDrive.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Selector = FaultDrive::Selector;

int16_t Marker(int address)
{
    return static_cast<int16_t>(address * 197 - 15000);
}

struct Fault {
    std::string name;
    // Sets the fault up for the `nth` read of register `at` (and the
    // registers after it).
    std::function<void(FaultDrive&, int at, int nth)> apply;
    // > 0: only the timing of the extra answer shows the fault, and it must
    // end within this many ms of the request it follows (see FaultCameAsSet).
    double extraWithinMs = 0.0;
};

void PrintTo(const Fault& f, std::ostream* os)
{
    *os << f.name;
    if (f.extraWithinMs > 0)
        *os << ", the extra answer within " << f.extraWithinMs << " ms";
}

// The drive answers in 10 ms plus the answer's wire time (1.2 ms at 57600):
// an answer that ends within about half of that after its request is seen
// to be too soon, so the timing cases set the extra answer to end 2-4.5 ms
// after the request it follows and count on it ending within 5.5 ms.
constexpr double kExtraWithinMs = 5.5;

std::vector<Fault> Faults()
{
    std::vector<Fault> faults;
    for (double ms : {0.0, 4.0, 8.0, 25.0, 50.0})
        faults.push_back({"Copy" + std::to_string(static_cast<int>(ms)) + "ms",
                          [ms](FaultDrive& d, int at, int nth) { d.CopyAnswer(Selector::ReadOf(at, nth), ms); }});
    for (double ms : {2.0, 4.0, 20.0, 50.0})
        faults.push_back(
            {"Foreign" + std::to_string(static_cast<int>(ms)) + "ms",
             [ms](FaultDrive& d, int at, int nth) { d.ForeignAnswer(Selector::ReadOf(at, nth), ms, 777); }});
    // A 10 ms drive whose answer after the copy takes 20 ms.
    faults.push_back({"CopyThenLateNext", [](FaultDrive& d, int at, int nth) {
                          d.SetLatency(10.0);
                          d.CopyAnswer(Selector::ReadOf(at, nth), 2.0);
                          d.LateAnswer(Selector::ReadOf(at + 1, nth), 20.0);
                      }});
    for (double ms : {45.0, 60.0, 100.0})
        faults.push_back({"SecondDevice" + std::to_string(static_cast<int>(ms)) + "ms",
                          [ms](FaultDrive& d, int, int) { d.SecondDevice(ms, 777); }});
    // One answer too many and, a few registers on, one too few: only the
    // extra answer's timing shows the shift (a 10 ms drive; the extra answer
    // comes 1-3 ms after the next request).
    faults.push_back({"CopyThenLost",
                      [](FaultDrive& d, int at, int nth) {
                          d.SetLatency(10.0);
                          d.CopyAnswer(Selector::ReadOf(at, nth), 1.0);
                          d.LoseAnswer(Selector::ReadOf(at + 4, nth));
                      },
                      kExtraWithinMs});
    faults.push_back({"ForeignThenLost",
                      [](FaultDrive& d, int at, int nth) {
                          d.SetLatency(10.0);
                          d.ForeignAnswer(Selector::ReadOf(at, nth), 3.0, 777);
                          d.LoseAnswer(Selector::ReadOf(at + 2, nth));
                      },
                      kExtraWithinMs});
    faults.push_back(
        {"Swapped", [](FaultDrive& d, int at, int nth) { d.SwapNextTwoAnswers(Selector::ReadOf(at, nth)); }});
    faults.push_back({"Lost", [](FaultDrive& d, int at, int nth) { d.LoseAnswer(Selector::ReadOf(at, nth)); }});
    faults.push_back(
        {"Late150ms", [](FaultDrive& d, int at, int nth) { d.LateAnswer(Selector::ReadOf(at, nth), 150.0); }});
    return faults;
}

std::string Ctl(const FaultDrive& drive, const std::string& args)
{
    return std::string(ARDELCTL_PATH) + " --port " + drive.Path() + " " + args;
}

// Lines of `out` that read "<address> <value>" (read, write's read-back).
std::map<int, std::vector<int>> AddressValueLines(const std::string& out)
{
    std::map<int, std::vector<int>> found;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        int address = 0;
        int value = 0;
        char rest = 0;
        if (std::sscanf(line.c_str(), "%d %d%c", &address, &value, &rest) == 2)
            found[address].push_back(value);
    }
    return found;
}

// A failure, said: exit 1 and a message from ardelctl.
void ExpectClearFailure(const CommandRun& run)
{
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("ardelctl: "), std::string::npos) << run.out;
}

class UnderFaults : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override { StartDrive(); }
    void TearDown() override { StopDrive(); }

    void StartDrive()
    {
        m_drive.emplace();
        for (int a = 0; a < kRegisterCount; ++a)
            drive().Set(a, static_cast<uint16_t>(Marker(a)));
        drive().SetWirePacing(57600);
        drive().Start();
        std::string pattern = (std::filesystem::temp_directory_path() / "ardel-faults-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void StopDrive()
    {
        m_drive.reset();
        std::filesystem::remove_all(dir);
    }
    FaultDrive& drive() { return *m_drive; }

    // Runs a case's body; where only the extra answer's timing shows the
    // fault and the test drive's own thread sent it later than the case sets
    // (a loaded host holds that thread back too), the run tried another fault
    // than the one named, so it is run again on a fresh drive, up to three
    // times. The failures of the run that counts are reported.
    void Run(const std::function<void()>& body)
    {
        for (int attempt = 1;; ++attempt) {
            ::testing::TestPartResultArray results;
            {
                ::testing::ScopedFakeTestPartResultReporter intercept(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
                body();
            }
            if (attempt == 3 || FaultCameAsSet()) {
                for (int i = 0; i < results.size(); ++i) {
                    const ::testing::TestPartResult& r = results.GetTestPartResult(i);
                    if (r.failed())
                        ADD_FAILURE_AT(r.file_name() ? r.file_name() : "?", r.line_number()) << r.message();
                }
                return;
            }
            std::printf("attempt %d: an extra answer came later than %.1f ms after its request; again\n", attempt,
                        GetParam().extraWithinMs);
            StopDrive();
            StartDrive();
        }
    }
    // Each extra answer that came while a request awaited its answer ended
    // within the case's bound of that request. One that came with no request
    // awaiting its answer is an unasked answer, seen whatever its timing.
    bool FaultCameAsSet()
    {
        if (GetParam().extraWithinMs <= 0)
            return true;
        const std::vector<FaultDrive::Request> requests = drive().Requests();
        const std::vector<FaultDrive::Sent> sends = drive().Sends();
        for (const FaultDrive::Sent& extra : sends) {
            if (!extra.extra)
                continue;
            const FaultDrive::Request* awaiting = nullptr;
            for (const FaultDrive::Request& r : requests)
                if (r.atMs <= extra.firstByteMs)
                    awaiting = &r;
            for (const FaultDrive::Sent& answer : sends)
                if (awaiting && !answer.extra && answer.firstByteMs >= awaiting->atMs &&
                    answer.lastByteMs <= extra.firstByteMs)
                    awaiting = nullptr;  // answered before the extra one began
            if (awaiting && extra.lastByteMs - awaiting->atMs > GetParam().extraWithinMs)
                return false;
        }
        return true;
    }

    // Only values the user typed or the file holds were written.
    void ExpectWritesAmong(const std::map<int, int>& allowed)
    {
        for (const auto& [address, value] : drive().WriteLog()) {
            const auto it = allowed.find(address);
            ASSERT_NE(it, allowed.end()) << "register " << address << " written";
            EXPECT_EQ(static_cast<int16_t>(value), it->second) << "register " << address << " written";
        }
    }

    // A parameter file of the clean drive, saved before any fault.
    std::string SaveClean()
    {
        const std::string path = dir + "/clean.json";
        // Not under test: a loaded host may hold the 2 ms drive's first answers
        // back, and then its next answer looks too soon (the link gives up).
        CommandRun save;
        for (int attempt = 0; attempt < 3; ++attempt)
            if ((save = RunCommand(Ctl(drive(), "save --force " + path))).status == 0)
                break;
        EXPECT_EQ(save.status, 0) << save.out;
        drive().ClearFaults();
        return path;
    }

    std::optional<FaultDrive> m_drive;
    std::string dir;
};

TEST_P(UnderFaults, ReadPrintsEachRegistersOwnValue)
{
    Run([&] {
        GetParam().apply(drive(), 25, 1);
        std::string args = "read";
        for (int a = 10; a <= 40; ++a)
            args += " " + std::to_string(a);
        const CommandRun run = RunCommand(Ctl(drive(), args));
        const auto lines = AddressValueLines(run.out);
        for (const auto& [address, values] : lines)
            for (int v : values)
                EXPECT_EQ(v, Marker(address)) << "register " << address << "\n" << run.out;
        if (run.status == 0)
            EXPECT_EQ(lines.size(), 31u) << run.out;
        else
            ExpectClearFailure(run);
        EXPECT_TRUE(drive().WriteLog().empty());
    });
}

TEST_P(UnderFaults, SweepPrintsEachRegistersOwnValue)
{
    Run([&] {
        GetParam().apply(drive(), 25, 1);
        const CommandRun run = RunCommand(Ctl(drive(), "sweep"));
        std::istringstream in(run.out);
        std::string line;
        int rows = 0;
        while (std::getline(in, line)) {
            int address = 0;
            unsigned hex = 0;
            int value = 0;
            const int fields = std::sscanf(line.c_str(), "%d 0x%x %d", &address, &hex, &value);
            if (fields == 2 && address == kRegLinkCheck && line.find("answered") != std::string::npos) {
                ++rows;  // the link check's row says that it answered
                continue;
            }
            if (fields != 3)
                continue;
            ++rows;
            EXPECT_EQ(value, Marker(address)) << "register " << address << "\n" << run.out;
        }
        if (run.status == 0)
            EXPECT_EQ(rows, kRegisterCount) << run.out;
        else
            ExpectClearFailure(run);
        EXPECT_TRUE(drive().WriteLog().empty());
    });
}

TEST_P(UnderFaults, SaveKeepsEachRegistersOwnValueOrNoFile)
{
    Run([&] {
        GetParam().apply(drive(), kRegPp, 1);
        const std::string path = dir + "/saved.json";
        const CommandRun run = RunCommand(Ctl(drive(), "save " + path));
        if (run.status == 0) {
            ParameterFile file;
            std::vector<std::string> errors;
            ASSERT_TRUE(LoadParameterFile(path, file, errors)) << errors.front();
            EXPECT_FALSE(file.registers.empty());
            for (const ParameterEntry& e : file.registers)
                EXPECT_EQ(e.value, Marker(e.address)) << "register " << e.address;
        } else {
            ExpectClearFailure(run);
            EXPECT_FALSE(std::filesystem::exists(path)) << run.out;
        }
        EXPECT_TRUE(drive().WriteLog().empty());
    });
}

TEST_P(UnderFaults, DiffFindsNoDifferenceWhereThereIsNone)
{
    Run([&] {
        const std::string path = SaveClean();
        GetParam().apply(drive(), kRegPp, 1);
        const CommandRun run = RunCommand(Ctl(drive(), "diff " + path));
        if (run.status != 0)
            ExpectClearFailure(run);  // never 4: nothing differs
        EXPECT_TRUE(drive().WriteLog().empty());
    });
}

TEST_P(UnderFaults, RestoreWritesOnlyTheFilesValuesAndSaysHeldOnlyOfThem)
{
    Run([&] {
        const std::string path = SaveClean();
        drive().Set(kRegPp, 11);
        drive().Set(kRegPf, 12);
        drive().Set(kRegPd, 13);
        GetParam().apply(drive(), kRegPp, 1);
        const CommandRun run = RunCommand(Ctl(drive(), "restore " + path));
        ExpectWritesAmong({{kRegPp, Marker(kRegPp)}, {kRegPf, Marker(kRegPf)}, {kRegPd, Marker(kRegPd)}});
        for (int a : {kRegPp, kRegPf, kRegPd}) {
            const bool saysHeld = run.out.find(std::to_string(a) + " ") != std::string::npos &&
                                  run.out.find(std::to_string(Marker(a)) + " held") != std::string::npos;
            if (saysHeld) {
                EXPECT_EQ(static_cast<int16_t>(drive().Get(a)), Marker(a)) << "register " << a << "\n" << run.out;
            }
        }
        if (run.status == 0) {
            for (int a : {kRegPp, kRegPf, kRegPd})
                EXPECT_EQ(static_cast<int16_t>(drive().Get(a)), Marker(a)) << "register " << a << "\n" << run.out;
            EXPECT_EQ(run.out.find("NOT held"), std::string::npos) << run.out;
        } else {
            ExpectClearFailure(run);
        }
    });
}

TEST_P(UnderFaults, WriteSaysHeldOnlyOfWhatTheDriveHolds)
{
    Run([&] {
        GetParam().apply(drive(), kRegPp, 1);
        const CommandRun run = RunCommand(Ctl(drive(), "write 64=321 65=-8 66=20"));
        ExpectWritesAmong({{64, 321}, {65, -8}, {66, 20}});
        const std::map<int, int> typed = {{64, 321}, {65, -8}, {66, 20}};
        for (const auto& [address, value] : typed) {
            if (run.out.find(std::to_string(address) + " " + std::to_string(value) + " held") != std::string::npos) {
                EXPECT_EQ(static_cast<int16_t>(drive().Get(address)), value) << "register " << address << "\n"
                                                                             << run.out;
            }
        }
        if (run.status == 0) {
            for (const auto& [address, value] : typed)
                EXPECT_EQ(static_cast<int16_t>(drive().Get(address)), value) << "register " << address << "\n"
                                                                             << run.out;
            EXPECT_EQ(run.out.find("NOT held"), std::string::npos) << run.out;
        } else {
            ExpectClearFailure(run);
        }
    });
}

TEST_P(UnderFaults, MonitorSamplesAreTheSignalsOwn)
{
    Run([&] {
        // The fault comes at the fifth sample of Test data1.
        GetParam().apply(drive(), kRegTestData1, 5);
        const CommandRun run =
            RunCommand(Ctl(drive(), "monitor --period 20 --duration 0.6 \"Test data1\" \"Test data2\""));
        std::istringstream in(run.out);
        std::string line;
        int rows = 0;
        while (std::getline(in, line)) {
            double t = 0;
            int first = 0;
            int second = 0;
            if (std::sscanf(line.c_str(), "%lf,%d,%d", &t, &first, &second) != 3)
                continue;
            ++rows;
            EXPECT_EQ(first, Marker(kRegTestData1)) << line;
            EXPECT_EQ(second, Marker(kRegTestData2)) << line;
        }
        if (run.status == 0)
            EXPECT_GT(rows, 0) << run.out;
        else
            ExpectClearFailure(run);
        EXPECT_TRUE(drive().WriteLog().empty());
    });
}

INSTANTIATE_TEST_SUITE_P(Faults, UnderFaults, ::testing::ValuesIn(Faults()),
                         [](const ::testing::TestParamInfo<Fault>& info) { return info.param.name; });

}  // namespace
