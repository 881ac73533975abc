// The fault drive as the code under test meets it: raw bytes written to the
// slave terminal and the answers read back byte by byte. Times are only
// checked from below (an answer can never come before it is due), measured
// from just before the request was written.
#include "support/FaultDrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using Sel = FaultDrive::Selector;

// Slave address, function, byte count, two data bytes and two CRC bytes.
constexpr size_t kOneRegisterAnswer = 7;
// Slave address, function, two bytes each of register address and value, and the CRC: as long as
// the request itself.
constexpr size_t kWriteEcho = 8;
// Slave address, function with its top bit set, exception code and the CRC.
constexpr size_t kExceptionAnswer = 5;
// How long a line must stay quiet to count as silent. It is well above the 10 to 20 ms delays of
// the extra answers below, so a stray one falls inside it. Each silence check that passes costs
// this full time.
constexpr int kSilenceMs = 150;

// The port's end: the slave terminal opened by its path, raw.
class Port {
public:
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    explicit Port(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        // ASSERT macros cannot be used in a constructor, so the failure is only recorded. The test
        // goes on: Send then fails on its write, and Read returns nothing.
        if (m_fd < 0) {
            ADD_FAILURE() << "cannot open " << path;
            return;
        }
        // Raw mode lets binary frames through unchanged. Otherwise the 0x03 in a read answer could
        // be taken as Ctrl-C, 0x0D and 0x0A be translated, and input be held back until a line
        // end.
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
    ~Port()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The descriptor has one owner; a copy would close it a second time.
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // The clock is read before the first write, so MsSinceSend covers the whole transfer. A write
    // may take only part of the bytes, hence the loop. A failed ASSERT leaves Send but not the
    // calling test.
    void Send(const Bytes& bytes)
    {
        m_sentAt = Clock::now();
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0) << "write to the slave failed";
            done += static_cast<size_t>(n);
        }
    }
    // Until `count` bytes came or `timeoutMs` passed.
    Bytes Read(size_t count, int timeoutMs = 3000)
    {
        // One deadline covers the whole read, so bytes trickling in do not extend it. On timeout
        // or error the bytes received so far are returned, and the caller's comparison shows what
        // is lacking.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        Bytes out;
        while (out.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{m_fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            uint8_t chunk[256];
            // Never takes more than asked for: bytes of a following answer stay in the terminal
            // for the next Read, which lets the tests check answers one at a time.
            const ssize_t n = ::read(m_fd, chunk, std::min(sizeof chunk, count - out.size()));
            if (n <= 0)
                break;
            out.insert(out.end(), chunk, chunk + n);
        }
        return out;
    }
    // Empty if nothing came within the time. Otherwise it returns at the first byte, which is then
    // consumed.
    Bytes Silence(int ms = kSilenceMs) { return Read(1, ms); }
    double MsSinceSend() const { return std::chrono::duration<double, std::milli>(Clock::now() - m_sentAt).count(); }

private:
    int m_fd;
    Clock::time_point m_sentAt;
};

// Function 3, with address and quantity high byte first: register 64 (0x0040) gives 01 03 00 40 00
// 01 and then the CRC.
Bytes ReadRequest(int address, int quantity = 1, uint8_t slave = 1)
{
    return FaultDrive::WithCrc({slave, 3, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                                static_cast<uint8_t>(quantity >> 8), static_cast<uint8_t>(quantity)});
}

// Function 6 to slave 1. The address is not checked, so a test can also write beyond the last
// register.
Bytes WriteRequest(int address, uint16_t value)
{
    return FaultDrive::WithCrc({1, 6, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                                static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

// The byte count is two per register and the values go high byte first: {0x1234} gives 01 03 02 12
// 34 and the CRC. The count is a single byte, so at most 127 values fit.
Bytes ReadAnswer(std::vector<uint16_t> values, uint8_t slave = 1)
{
    Bytes bytes{slave, 3, static_cast<uint8_t>(2 * values.size())};
    for (uint16_t v : values) {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return FaultDrive::WithCrc(bytes);
}

// Joins frames so that one Send can carry stray bytes and a request, or two requests back to back.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FaultDrive, ReadsAnswerTheRegistersAndAddressesBeyondTheLastGetException02)
{
    FaultDrive drive;
    drive.Set(64, 0x1234);
    drive.Set(65, 7);
    drive.Set(66, 0xFFFF);
    drive.Set(kRegLast, 0x8000);
    drive.Start();
    Port port(drive.Path());

    // Worked out by hand, so that the drive's CRC is checked as well.
    port.Send({0x01, 0x03, 0x00, 0x40, 0x00, 0x01, 0x85, 0xDE});
    EXPECT_EQ(port.Read(kOneRegisterAnswer), (Bytes{0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33}));
    EXPECT_EQ(FaultDrive::WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}),
              (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));

    port.Send(ReadRequest(64, 3));
    // Three registers make 3 + 2 * 3 + 2 = 11 bytes.
    EXPECT_EQ(port.Read(11), ReadAnswer({0x1234, 7, 0xFFFF}));
    port.Send(ReadRequest(kRegLast));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({0x8000}));

    const Bytes illegalAddress = FaultDrive::WithCrc({0x01, 0x83, 0x02});
    port.Send(ReadRequest(kRegLast + 1));
    EXPECT_EQ(port.Read(kExceptionAnswer), illegalAddress);
    // Starts inside the range, but its third register is kRegLast + 1: the request is refused as a
    // whole, with no partial answer.
    port.Send(ReadRequest(kRegLast - 1, 3));
    EXPECT_EQ(port.Read(kExceptionAnswer), illegalAddress);
    EXPECT_TRUE(port.Silence().empty());
}

TEST(FaultDrive, AWriteIsAppliedEchoedAndLogged)
{
    FaultDrive drive;
    drive.Start();
    Port port(drive.Path());

    const Bytes write = WriteRequest(70, 0xBEEF);
    port.Send(write);
    EXPECT_EQ(port.Read(kWriteEcho), write);
    EXPECT_EQ(drive.Get(70), 0xBEEF);
    port.Send(ReadRequest(70));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({0xBEEF}));
    port.Send(WriteRequest(71, 1));
    EXPECT_EQ(port.Read(kWriteEcho), WriteRequest(71, 1));
    port.Send(WriteRequest(kRegLast + 1, 5));
    EXPECT_EQ(port.Read(kExceptionAnswer), FaultDrive::WithCrc({0x01, 0x86, 0x02}));

    // The refused write to kRegLast + 1 is missing here, yet it appears among the requests below.
    EXPECT_EQ(drive.WriteLog(), (std::vector<std::pair<int, uint16_t>>{{70, 0xBEEF}, {71, 1}}));
    const auto requests = drive.Requests();
    ASSERT_EQ(requests.size(), 4u);
    // Function, address and value; for a read, the value is the quantity asked for.
    const std::vector<std::vector<int>> expected = {{6, 70, 0xBEEF}, {3, 70, 1}, {6, 71, 1}, {6, kRegLast + 1, 5}};
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ((std::vector<int>{requests[i].function, requests[i].address, requests[i].value}), expected[i]);
        EXPECT_GE(requests[i].atMs, i == 0 ? 0.0 : requests[i - 1].atMs);
    }
}

TEST(FaultDrive, OnlyAValidFrameToItsOwnAddressIsARequest)
{
    FaultDrive drive;
    drive.Set(64, 42);
    drive.Start();
    Port port(drive.Path());

    Bytes badCrc = ReadRequest(64);
    // One flipped bit spoils the CRC. This frame and the valid one for slave 2 must both go
    // unanswered.
    badCrc.back() ^= 0x01;
    port.Send(badCrc);
    port.Send(ReadRequest(64, 1, 2));
    EXPECT_TRUE(port.Silence().empty());

    // Stray bytes ahead of a request, and a request that comes in two pieces.
    port.Send(Bytes{0x00, 0x03, 0xFF} + ReadRequest(64));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({42}));
    const Bytes request = ReadRequest(64);
    port.Send(Bytes(request.begin(), request.begin() + 3));
    // Three bytes are no request yet, but the drive has to keep them over the pause for the rest
    // to complete the frame.
    EXPECT_TRUE(port.Silence(50).empty());
    port.Send(Bytes(request.begin() + 3, request.end()));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({42}));
    // The frame with the bad CRC and the one for slave 2 were not counted.
    EXPECT_EQ(drive.Requests().size(), 2u);

    drive.SetSlaveAddress(2);
    port.Send(ReadRequest(64, 1, 2));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({42}, 2));
    port.Send(ReadRequest(64));
    EXPECT_TRUE(port.Silence().empty());
}

// Faults that add an answer after the drive's own: each case reads `reg`
// twice and says which of the two reads is followed by `extra`.
struct ExtraAnswerCase {
    const char* name;
    std::function<void(FaultDrive&)> fault;
    int reg;
    int extraOn;  // 1 or 2; 0: both reads; -1: neither
    Bytes extra;
    double earliestMs;  // of the extra answer, after the request was sent
};

// GoogleTest finds this by its name and prints the case with it in failure messages, instead of
// dumping the object's bytes.
void PrintTo(const ExtraAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

// Differs from kOther, so that the drive's own answer can be told from a foreign one.
const uint16_t kValue = 500;
const uint16_t kOther = 0x0BAD;

class FaultDriveExtraAnswer : public testing::TestWithParam<ExtraAnswerCase> {};

TEST_P(FaultDriveExtraAnswer, ComesAfterTheDrivesOwnAnswer)
{
    const ExtraAnswerCase& c = GetParam();
    FaultDrive drive;
    drive.Set(c.reg, kValue);
    c.fault(drive);
    drive.Start();
    Port port(drive.Path());

    // Two reads, because a fault may pick just one of them; the other must then pass without an
    // extra answer.
    for (int read = 1; read <= 2; ++read) {
        SCOPED_TRACE(read);
        port.Send(ReadRequest(c.reg));
        EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({kValue}));
        if (c.extraOn == 0 || c.extraOn == read) {
            EXPECT_EQ(port.Read(kOneRegisterAnswer), c.extra);
            EXPECT_GE(port.MsSinceSend(), c.earliestMs);
        }
        // Nothing may follow the answers expected for this read, or it would be taken for an
        // answer to the next one.
        EXPECT_TRUE(port.Silence().empty());
    }
}

// The time bound is the fault's delay plus 2 ms for copied and foreign answers, such as 20 + 2 =
// 22, and the bare delay of 15 ms for the second device. The case names become part of the test
// names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    FaultDrive, FaultDriveExtraAnswer,
    testing::Values(ExtraAnswerCase{"CopyOfTheSecondRead", [](FaultDrive& d) { d.CopyAnswer(Sel::ReadOf(64, 2), 20); },
                                    64, 2, ReadAnswer({kValue}), 22},
                    ExtraAnswerCase{"CopyRightAfter", [](FaultDrive& d) { d.CopyAnswer(Sel::Nth(1), 0); }, 64, 1,
                                    ReadAnswer({kValue}), 2},
                    ExtraAnswerCase{"ForeignAnswer", [](FaultDrive& d) { d.ForeignAnswer(Sel::Nth(2), 10, kOther); },
                                    64, 2, ReadAnswer({kOther}), 12},
                    ExtraAnswerCase{"SecondDevice", [](FaultDrive& d) { d.SecondDevice(15, kOther); }, 64, 0,
                                    ReadAnswer({kOther}), 15},
                    ExtraAnswerCase{"SecondDeviceLeavesTheLinkCheck", [](FaultDrive& d) { d.SecondDevice(15, kOther); },
                                    kRegLinkCheck, -1, Bytes{}, 0},
                    ExtraAnswerCase{"SecondDeviceAlsoOnTheLinkCheck",
                                    [](FaultDrive& d) { d.SecondDevice(15, kOther, true); }, kRegLinkCheck, 0,
                                    ReadAnswer({kOther}), 15}),
    [](const testing::TestParamInfo<ExtraAnswerCase>& info) { return std::string(info.param.name); });

TEST(FaultDrive, ALostAnswerLeavesTheWriteAppliedAnIgnoredRequestDoesNot)
{
    FaultDrive drive;
    drive.Start();
    // Each of the two faults is meant for one write: the second write to 70 below is echoed as
    // usual.
    drive.LoseAnswer(Sel::WriteOf(70));
    drive.IgnoreRequest(Sel::WriteOf(71));
    Port port(drive.Path());

    port.Send(WriteRequest(70, 5));
    EXPECT_TRUE(port.Silence().empty());
    EXPECT_EQ(drive.Get(70), 5);
    port.Send(WriteRequest(71, 6));
    EXPECT_TRUE(port.Silence().empty());
    EXPECT_EQ(drive.Get(71), 0);

    port.Send(WriteRequest(70, 8));
    EXPECT_EQ(port.Read(kWriteEcho), WriteRequest(70, 8));
    // The write whose answer was lost is logged, the ignored one is not. Requests still counts all
    // three, since the drive heard the ignored one too.
    EXPECT_EQ(drive.WriteLog(), (std::vector<std::pair<int, uint16_t>>{{70, 5}, {70, 8}}));
    EXPECT_EQ(drive.Requests().size(), 3u);
}

TEST(FaultDrive, ADriveThatStopsAnsweringHearsButNeitherAppliesNorAnswers)
{
    FaultDrive drive;
    drive.Start();
    drive.StopAnsweringAfter(2);
    Port port(drive.Path());

    port.Send(ReadRequest(64));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({0}));
    port.Send(WriteRequest(70, 5));
    EXPECT_EQ(port.Read(kWriteEcho), WriteRequest(70, 5));
    port.Send(WriteRequest(71, 6));
    EXPECT_TRUE(port.Silence().empty());
    port.Send(ReadRequest(64));
    EXPECT_TRUE(port.Silence().empty());
    EXPECT_EQ(drive.Get(71), 0);
    // The two requests left unanswered were heard as well.
    EXPECT_EQ(drive.Requests().size(), 4u);

    // Without its faults the drive answers again, and register 70 still holds the 5 written before
    // it went quiet.
    drive.ClearFaults();
    port.Send(ReadRequest(70));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({5}));
}

TEST(FaultDrive, ALateAnswerLetsTheNextOnePassAndASwappedOneFollowsTheNext)
{
    FaultDrive drive;
    // Each register holds its own address, so an answer shows which read it belongs to.
    for (int a = 64; a <= 67; ++a)
        drive.Set(a, static_cast<uint16_t>(a));
    drive.LateAnswer(Sel::ReadOf(64), 200);
    // The third request is the read of 66, after those of 64 and 65.
    drive.SwapNextTwoAnswers(Sel::Nth(3));
    drive.Start();
    Port port(drive.Path());

    // Both requests go out in one write, so that the second is waiting while the answer to the
    // first is held back.
    port.Send(ReadRequest(64) + ReadRequest(65));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({65}));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({64}));
    EXPECT_GE(port.MsSinceSend(), 200);

    port.Send(ReadRequest(66));
    // The answer to 66 is held until the one to 67 has gone out; time alone does not release it.
    EXPECT_TRUE(port.Silence().empty());
    port.Send(ReadRequest(67));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({67}));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({66}));
    // The swap is used up: this read gets its own answer and nothing after it.
    port.Send(ReadRequest(64));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({64}));
    EXPECT_TRUE(port.Silence().empty());
}

TEST(FaultDrive, AnswersWaitForTheirLatencyAndTheWire)
{
    FaultDrive drive;
    drive.Set(64, 9);
    drive.SetLatency(40, 10, 7);
    drive.Start();
    Port port(drive.Path());
    for (int i = 0; i < 3; ++i) {
        port.Send(ReadRequest(64));
        EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({9}));
        // The shortest latency allowed is 40 - 10 = 30 ms.
        EXPECT_GE(port.MsSinceSend(), 30);
    }

    // At 300 baud a byte takes 33.3 ms: the last of seven is 200 ms after the first.
    drive.SetLatency(30);
    drive.SetWirePacing(300);
    port.Send(ReadRequest(64));
    EXPECT_EQ(port.Read(kOneRegisterAnswer), ReadAnswer({9}));
    // 30 ms of latency and six byte times of 33.3 ms make 230; one millisecond is left for
    // rounding.
    EXPECT_GE(port.MsSinceSend(), 229);
}

}  // namespace
