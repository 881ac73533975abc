// The whole link against drives whose timing a read answer cannot tell
// apart: a drive that queues requests and answers each in turn, late; one
// register answered late; every answer sent twice; a second drive at the same
// address answering too. Whatever happens, every value read is that register's
// own, and every failure is one of the link's clear errors. Each case runs
// against the simulated drive and against libmodbus as an independent slave.
#include "cli/CommandLine.h"
#include "cli/DriveSession.h"
#include "link/DriveRegisters.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"
#include "support/LibmodbusSlave.h"
#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using R = CDriveSession::Result;

enum class Peer { Simulated, Libmodbus };

struct TimingCase {
    std::string name;
    Peer peer;
    int delayMs;
    int delayAt;  // -1: every register
    int duplicateMs;
    int secondMs;
    double timeoutMs;
    std::vector<int> registers;
    // What the session comes to: Ok, or the one clear error it must end with.
    R expected;
};

void PrintTo(const TimingCase& c, std::ostream* os)
{
    *os << c.name << " against " << (c.peer == Peer::Simulated ? "the simulated drive" : "libmodbus") << ": delay "
        << c.delayMs << " ms";
    if (c.delayAt >= 0)
        *os << " at register " << c.delayAt;
    *os << ", duplicate " << c.duplicateMs << " ms, second drive " << c.secondMs << " ms, time-out " << c.timeoutMs
        << " ms, " << c.registers.size() << " registers, ends " << CDriveSession::ResultText(c.expected);
}

// Values no register holds by default, different for each address.
int16_t Marker(int address)
{
    return static_cast<int16_t>(address * 197 - 15000);
}

// The simulated drive's model owns the run status word (its Pos Error bit)
// and the monitored words.
bool Settable(int a)
{
    return a != kRegLinkCheck && a != kRegRunStatus && !(a >= kRegPosCmdFirst && a <= kRegTestData2);
}

// One drive on a pseudo-terminal, with the case's timing.
class Drive {
public:
    explicit Drive(const TimingCase& c)
    {
        if (c.peer == Peer::Simulated) {
            for (int a = 0; a < kRegisterCount; ++a)
                if (Settable(a))
                    m_sim.SetRegister(a, Marker(a));
            m_path = m_server.OpenPty();
            SimFaults& f = m_server.Faults();
            f.delayMs = c.delayMs;
            f.delayAddress = c.delayAt;
            f.duplicateMs = c.duplicateMs;
            f.secondDriveMs = c.secondMs;
            m_server.Start();
        } else {
            // libmodbus serves one request at a time: those that come while it
            // works wait in the line's buffer.
            m_pty = std::make_unique<PtyPair>();
            m_path = m_pty->SlavePath();
            LibmodbusSlave::Behaviour b;
            b.delayMs = c.delayMs;
            b.duplicateMs = c.duplicateMs;
            b.secondMs = c.secondMs;
            m_slave = std::make_unique<LibmodbusSlave>(m_pty->MasterFd(), b);
            for (int a = 0; a < kRegisterCount; ++a)
                m_slave->Set(a, static_cast<uint16_t>(Marker(a)));
        }
    }
    ~Drive()
    {
        m_server.Stop();
        m_slave.reset();
    }
    const std::string& Path() const { return m_path; }
    int16_t Register(int a) const { return m_slave ? static_cast<int16_t>(m_slave->Get(a)) : m_sim.Register(a); }

private:
    SimDrive m_sim;
    SimDriveServer m_server{m_sim};
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<LibmodbusSlave> m_slave;
    std::string m_path;
};

class LateAndDoubleAnswers : public ::testing::TestWithParam<TimingCase> {};

TEST_P(LateAndDoubleAnswers, EveryValueIsItsRegistersOwnOrTheSessionEndsWithAClearError)
{
    const TimingCase& c = GetParam();
    Drive drive(c);
    ASSERT_FALSE(drive.Path().empty());
    CDriveSession session;
    std::string why;
    ASSERT_TRUE(session.Open(drive.Path(), kDefaultBaud, 2, why, c.timeoutMs)) << why;

    // The steps a command takes, until the first that fails.
    R result = session.CheckLink();
    std::vector<int> values;
    if (result == R::Ok) {
        result = session.Read(c.registers, values);
        if (result == R::Ok) {
            for (size_t i = 0; i < c.registers.size(); ++i)
                EXPECT_EQ(values[i], Marker(c.registers[i])) << "register " << c.registers[i];
        }
    }
    std::vector<int> readBack;
    if (result == R::Ok) {
        result = session.Write({{70, 4321}}, readBack);
        if (result == R::Ok) {
            EXPECT_EQ(readBack, std::vector<int>{4321});
        }
    }
    // A second answer can come after the last one taken: the line is watched a little longer.
    if (result == R::Ok)
        result = session.Settle(100);
    // An answer sent twice right after the link check is told as a second
    // drive at the address: either says what was seen.
    if (c.expected == R::Unasked && result == R::TwoDrives)
        result = R::Unasked;
    EXPECT_EQ(result, c.expected) << CDriveSession::ResultText(result);

    // Only the register written changed on the drive's side.
    for (int a = 0; a < kRegisterCount; ++a) {
        if (!Settable(a))
            continue;
        const int16_t want = a == 70 && drive.Register(70) == 4321 ? int16_t{4321} : Marker(a);
        EXPECT_EQ(drive.Register(a), want) << "register " << a << " on the drive's side";
    }
}

const std::vector<int> kSix = {10, 11, 12, 13, 14, 15};
const std::vector<int> kTwo = {10, 11};

std::vector<TimingCase> Cases()
{
    std::vector<TimingCase> cases;
    for (Peer peer : {Peer::Simulated, Peer::Libmodbus}) {
        const char* p = peer == Peer::Simulated ? "Sim" : "Libmodbus";
        auto add = [&](std::string name, int delay, int at, int dup, int second, double timeout,
                       const std::vector<int>& regs, R expected) {
            cases.push_back({p + name, peer, delay, at, dup, second, timeout, regs, expected});
        };
        add("Clean", 0, -1, -1, -1, 100, kSix, R::Ok);
        // A drive slower than the time-out is waited for, up to ten times the time-out set.
        add("Late600", 600, -1, -1, -1, 100, kSix, R::Ok);
        add("Late1200", 1200, -1, -1, -1, 100, kTwo, R::TooSlow);
        add("Late2500", 2500, -1, -1, -1, 100, kTwo, R::NoAnswer);  // later than all eleven sends
        add("Late600Timeout400", 600, -1, -1, -1, 400, kSix, R::Ok);
        add("Late1200Timeout400", 1200, -1, -1, -1, 400, kTwo, R::Ok);
        add("Late2500Timeout400", 2500, -1, -1, -1, 400, kTwo, R::Ok);
        if (peer == Peer::Simulated)  // the libmodbus slave delays every register alike
            add("OneRegisterLate600", 600, 12, -1, -1, 100, kSix, R::Ok);
        add("EveryAnswerTwice", 0, -1, 0, -1, 100, kSix, R::Unasked);
        add("EveryAnswerTwice2ms", 0, -1, 2, -1, 100, kSix, R::Unasked);
        add("SecondDrive2ms", 0, -1, -1, 2, 100, kSix, R::Unasked);
        add("SecondDrive20ms", 0, -1, -1, 20, 100, kSix, R::Unasked);
        add("SecondDrive40ms", 0, -1, -1, 40, 100, kSix, R::Unasked);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Timings, LateAndDoubleAnswers, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

}  // namespace
