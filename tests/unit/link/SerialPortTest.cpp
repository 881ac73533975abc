/*
 * Runs CSerialPort against pseudo-terminals: the port opens the slave side, and the test plays the
 * device on the master side. The usual order is OpenPort, ConfigurePort, StartMonitoring; from
 * then on a thread of the port moves received bytes into an input buffer, announces them through a
 * named event or a drain handler, and writes queued frames. StopMonitoring ends that thread,
 * JoinMonitoring waits for it, and the device is closed by then. Failures show up as report texts,
 * which the tests search for.
 */
#include "link/SerialLineSettings.h"
#include "link/SerialPort.h"
#include "platform/core/NamedEvents.h"

#include "support/CaseNames.h"
#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <sys/ioctl.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace {

// Compares whole entries, so "CreateFile()" matches only the bare call name and not the form with
// the system's reason after it.
bool HasReport(const CSerialPort& port, const std::string& text)
{
    auto reports = port.Reports();
    return std::find(reports.begin(), reports.end(), text) != reports.end();
}

std::vector<uint8_t> TakeAll(CSerialPort& port)
{
    // TakeReceived gets a pointer and no length, so the buffer must have room for everything the
    // port can hold; it is cut to the returned count afterwards.
    std::vector<uint8_t> buf(kRxBufferSize);
    int n = port.TakeReceived(buf.data());
    buf.resize(static_cast<size_t>(n));
    return buf;
}

TEST(SerialPortOpen, MissingDeviceFailsWithItsErrnoAndNothingStarts)
{
    CSerialPort port;
    EXPECT_FALSE(port.OpenPort("/nonexistent/ttyARDEL0"));
    EXPECT_EQ(port.LastOpenErrno(), ENOENT);
    EXPECT_TRUE(HasReport(port, "CreateFile()"));
    // The call's name keeps the system's reason beside it.
    const std::vector<std::string> reasons = port.ReportsWithReasons();
    ASSERT_FALSE(reasons.empty());
    EXPECT_EQ(reasons.back(), std::string("CreateFile(): ") + std::strerror(ENOENT));
    EXPECT_FALSE(port.IsOpen());
    // Without an open device the later steps refuse as well, so a caller that overlooked the
    // failed open does not end up with a running thread.
    EXPECT_FALSE(port.ConfigurePort(kDefaultBaud, 0, 8, 0, 2));
    EXPECT_FALSE(port.StartMonitoring());
}

TEST(SerialPortOpen, SecondOpenOfAnOpenDeviceIsBusyUntilTheFirstCloses)
{
    PtyPair pty;
    {
        // The inner scope matters: leaving it destroys the first port without any explicit close,
        // and that alone must release the device.
        CSerialPort first;
        ASSERT_TRUE(first.OpenPort(pty.SlavePath()));
        CSerialPort second;
        EXPECT_FALSE(second.OpenPort(pty.SlavePath()));
        EXPECT_EQ(second.LastOpenErrno(), EBUSY);
        EXPECT_TRUE(HasReport(second, "CreateFile()"));
    }
    // Exclusive use ends with the close: a user without root rights could
    // not open the port again otherwise (root passes TIOCEXCL, so ask the tty).
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // Starts at a value the ioctl does not give, so the check for 0 below cannot pass on a
    // variable that was never written.
    int exclusive = -1;
    ASSERT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::close(fd);
    CSerialPort again;
    EXPECT_TRUE(again.OpenPort(pty.SlavePath()));
    EXPECT_EQ(again.LastOpenErrno(), 0);
}

TEST(SerialPortOpen, ExistingRxCharEventIsReportedAndUsed)
{
    PtyPair pty;
    bool existed = false;
    // Takes the event's name, the device path followed by EV_RXCHAR, before the port opens. The
    // port then has to share this event, since a listener may already be waiting on it.
    auto held = NamedEvents::Create(pty.SlavePath() + "EV_RXCHAR", Event::Reset::Auto, existed);
    ASSERT_FALSE(existed);

    CSerialPort port;
    ASSERT_TRUE(port.OpenPort(pty.SlavePath()));
    EXPECT_TRUE(HasReport(port, "Error occurs while initializing EvRXCHAR Event"));
    ASSERT_TRUE(port.ConfigurePort(57600, 0, 8, 0, 2));
    ASSERT_TRUE(port.StartMonitoring());
    pty.Write({0x01, 0x02});
    EXPECT_TRUE(held->Wait(3000)) << "the port must signal the event it found";
}

// The fields stand in the order of ConfigurePort's arguments, so a case reads like the call it
// leads to.
struct LineCase {
    int baud, parity, byteSize, stopBits, lineMode;
};

// The settings as ConfigurePort takes them (stopBits and lineMode are its codes).
std::string LineText(const LineCase& c)
{
    return "Baud " + std::to_string(c.baud) + " Parity " + std::to_string(c.parity) + " Bits " +
           std::to_string(c.byteSize) + " Stop " + std::to_string(c.stopBits) + " Mode " + std::to_string(c.lineMode);
}

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << LineText(c);
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique
// within a suite, so the text goes through Identifier, and two cases with equal settings would
// clash.
std::string LineName(const ::testing::TestParamInfo<LineCase>& info)
{
    return casenames::Identifier(LineText(info.param));
}

class SerialPortLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SerialPortLine, ConfiguresTheLineAsAsked)
{
    const LineCase c = GetParam();
    PtyPair pty;
    CSerialPort port;
    ASSERT_TRUE(port.OpenPort(pty.SlavePath()));
    // Pseudo-terminals have no modem lines: refusing them must not fail the configure.
    EXPECT_TRUE(port.ConfigurePort(c.baud, c.parity, c.byteSize, c.stopBits, c.lineMode));
    // Needed beside the return value: ConfigurePort returns true even when the framing was
    // refused, and only this report tells.
    EXPECT_FALSE(HasReport(port, "SetCommState()"));

    SerialLine::Readback line;
    // Reads through the pair's own slave descriptor. Both descriptors refer to one terminal, so
    // this shows what the port really set and not what it believes it set.
    ASSERT_TRUE(SerialLine::Read(pty.SlaveFd(), line));
    EXPECT_EQ(line.outSpeed, static_cast<uint32_t>(c.baud));
    EXPECT_EQ(line.inSpeed, static_cast<uint32_t>(c.baud));
    EXPECT_EQ(line.dataBits, c.byteSize);
    EXPECT_EQ(line.parity, c.parity);
    EXPECT_EQ(line.stopBits, c.stopBits);
    EXPECT_FALSE(line.hardwareFlow);
    EXPECT_TRUE(line.raw);
}

// 56000 has no speed constant in termios, so this case shows that a rate outside the standard list
// is set exactly and not rounded to a neighbour such as 57600.
INSTANTIATE_TEST_SUITE_P(Rates, SerialPortLine,
                         ::testing::Values(LineCase{9600, 0, 8, 0, 0}, LineCase{19200, 0, 8, 0, 0},
                                           LineCase{38400, 0, 8, 0, 0}, LineCase{56000, 0, 8, 0, 0},
                                           LineCase{57600, 0, 8, 0, 2}, LineCase{115200, 0, 8, 0, 0}),
                         LineName);
// A pseudo-terminal forces 8 data bits without parity, so only stop bits and
// the line-control modes vary here.
INSTANTIATE_TEST_SUITE_P(StopBitsAndLineModes, SerialPortLine,
                         ::testing::Values(LineCase{19200, 0, 8, 2, 1}, LineCase{9600, 0, 8, 0, 3},
                                           LineCase{57600, 0, 8, 0, 7}),
                         LineName);

TEST(SerialPortLineRefused, InvalidFramingIsReportedAndChangesNothing)
{
    PtyPair pty;
    CSerialPort port;
    ASSERT_TRUE(port.OpenPort(pty.SlavePath()));
    // A valid setting first, to have something to compare with. The refused call below asks for
    // 57600 with 9 data bits, and the line must still be at 19200 with 8: the new rate may not
    // slip in without its framing.
    ASSERT_TRUE(port.ConfigurePort(19200, 0, 8, 0, 2));
    // Like a refused SetCommState: reported, and the configure goes on to the time-outs.
    EXPECT_TRUE(port.ConfigurePort(57600, 0, 9, 0, 2));
    EXPECT_TRUE(HasReport(port, "SetCommState()"));
    SerialLine::Readback line;
    ASSERT_TRUE(SerialLine::Read(pty.SlaveFd(), line));
    EXPECT_EQ(line.outSpeed, 19200u);
    EXPECT_EQ(line.dataBits, 8);
}

// Gives each test an open, configured port with its thread running. A failed ASSERT in SetUp keeps
// the test body from running on a half-prepared port.
class MonitoredPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(port.OpenPort(pty.SlavePath()));
        ASSERT_TRUE(port.ConfigurePort(57600, 0, 8, 0, 2));
        ASSERT_TRUE(port.StartMonitoring());
        // Only possible after OpenPort, which creates the event; Open looks up an existing one by
        // name.
        rxChar = NamedEvents::Open(pty.SlavePath() + "EV_RXCHAR");
        ASSERT_TRUE(rxChar);
    }

    // Declared before the port so that it is destroyed after it: the port's thread then ends while
    // the terminal still exists.
    PtyPair pty;
    CSerialPort port;
    std::shared_ptr<Event> rxChar;
};

TEST_F(MonitoredPort, BurstIsDrainedOnceAndTakenWhole)
{
    const std::vector<uint8_t> answer{0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33};
    pty.Write(answer);
    ASSERT_TRUE(rxChar->Wait(3000));
    EXPECT_EQ(TakeAll(port), answer);
    EXPECT_FALSE(rxChar->Wait(100)) << "one signal per drain, not per byte";
    // Taking the bytes empties the buffer, so a second take must not return the same answer again.
    EXPECT_TRUE(TakeAll(port).empty());
}

TEST_F(MonitoredPort, BytesBeyondTheBufferAreDroppedAndReceptionGoesOn)
{
    // More than the input buffer holds. The bytes that came first are kept and the later ones
    // dropped, so what is taken must equal the start of the pattern.
    const auto flood = Pattern(1500);
    pty.Write(flood);
    // Settled: everything left the terminal's queue and no drain followed for a while.
    ASSERT_TRUE(rxChar->Wait(3000));
    ASSERT_TRUE(WaitUntil([&] { return pty.SlaveInputQueued() == 0; }));
    // The event resets itself with each successful wait, so this loop uses up the signals of all
    // drains until one wait passes without any. A signal left over would end the wait for the
    // three bytes below before they have arrived.
    while (rxChar->Wait(200)) {
    }
    auto taken = TakeAll(port);
    ASSERT_EQ(taken.size(), static_cast<size_t>(kRxBufferSize));
    EXPECT_TRUE(std::equal(taken.begin(), taken.end(), flood.begin()));

    pty.Write({0xAA, 0xBB, 0xCC});
    ASSERT_TRUE(rxChar->Wait(3000));
    EXPECT_EQ(TakeAll(port), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
}

TEST_F(MonitoredPort, QueuedFrameIsWrittenFromTheCallersCopy)
{
    uint8_t frame[8] = {0x01, 0x03, 0x00, 0x40, 0x00, 0x01, 0x85, 0xDE};
    // The frame is copied during this call. Were only the pointer kept, the thread could send the
    // 0xEE bytes filled in below.
    port.QueueTransmit(frame, 8);
    std::fill(std::begin(frame), std::end(frame), 0xEE);  // the caller may reuse its buffer at once
    EXPECT_EQ(pty.Read(8), (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x40, 0x00, 0x01, 0x85, 0xDE}));
}

TEST_F(MonitoredPort, FramesHandedOverBeforeTheThreadWritesGoOutWholeAndInOrder)
{
    // The second frame comes while the first is still unwritten (the
    // terminal takes the big one in parts): neither may be lost or cut.
    const auto big = Pattern(64 * 1024);
    const uint8_t small[4] = {0xA1, 0xA2, 0xA3, 0xA4};
    port.QueueTransmit(big.data(), static_cast<int>(big.size()));
    port.QueueTransmit(small, 4);
    port.QueueTransmit(small, 4);
    // 65536 bytes of the big frame and twice the 4 small ones, 65544 in all, in the order they
    // were queued.
    std::vector<uint8_t> expected = big;
    expected.insert(expected.end(), small, small + 4);
    expected.insert(expected.end(), small, small + 4);
    EXPECT_EQ(pty.Read(expected.size()), expected);
    // Asks for one byte more with a short time-out; getting none shows that no part was sent
    // twice.
    EXPECT_TRUE(pty.Read(1, 100).empty());
}

TEST_F(MonitoredPort, FrameLargerThanTheTerminalBufferIsWrittenWhole)
{
    // The terminal takes this only in parts, so the writer has to go on after each partial write
    // from where it stopped, while the test reads and makes room.
    const auto big = Pattern(64 * 1024);
    port.QueueTransmit(big.data(), static_cast<int>(big.size()));
    EXPECT_EQ(pty.Read(big.size()), big);
}

TEST_F(MonitoredPort, DirectTransmitWritesTheWholeFrameFromTheCallersCopy)
{
    // Taken at once by the device: written on the calling thread.
    uint8_t frame[8] = {0x01, 0x03, 0x00, 0x40, 0x00, 0x01, 0x85, 0xDE};
    ASSERT_TRUE(port.TransmitNow(frame, 8));
    std::fill(std::begin(frame), std::end(frame), 0xEE);
    EXPECT_EQ(pty.Read(8), (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x40, 0x00, 0x01, 0x85, 0xDE}));

    // More than the terminal takes at once: the rest goes to the port's thread
    // as a copy, so the caller's buffer may change as soon as the call returns.
    const auto big = Pattern(64 * 1024);
    std::vector<uint8_t> callers = big;
    // True means that the frame was accepted, not that all of it has been written: the call
    // returns before the test has read anything.
    ASSERT_TRUE(port.TransmitNow(callers.data(), static_cast<int>(callers.size())));
    std::fill(callers.begin(), callers.end(), 0xEE);
    EXPECT_EQ(pty.Read(big.size()), big);
    EXPECT_TRUE(pty.Read(1, 100).empty()) << "written once";
}

TEST_F(MonitoredPort, DirectTransmitIsRefusedOnceThePortStopsOrHangsUp)
{
    const uint8_t frame[3] = {1, 2, 3};
    // An empty frame is refused even while the port is open and running.
    EXPECT_FALSE(port.TransmitNow(frame, 0));
    port.StopMonitoring();
    // Stopping alone does not wait. After the join the thread has ended and the device is closed,
    // which makes the refusal below certain and not a matter of timing.
    port.JoinMonitoring();
    EXPECT_FALSE(port.TransmitNow(frame, 3)) << "the device is closed";

    ASSERT_TRUE(port.OpenPort(pty.SlavePath()));
    ASSERT_TRUE(port.StartMonitoring());
    pty.CloseMaster();
    // The hang-up is noticed by the port's thread some time after the master closes, so the test
    // waits for the flag before it tries to send.
    ASSERT_TRUE(WaitUntil([&] { return port.HungUp(); }));
    EXPECT_FALSE(port.TransmitNow(frame, 3)) << "the thread's way reports the dead line";
}

TEST_F(MonitoredPort, DrainHandlerAnnouncesInPlaceOfTheEventUntilCleared)
{
    // Atomic, because the handler runs on the port's thread while the test reads the count.
    std::atomic<int> drains{0};
    port.SetDrainHandler([&] {
        ++drains;
        return 0;
    });
    pty.Write({0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33});
    ASSERT_TRUE(WaitUntil([&] { return drains.load() >= 1; }));
    EXPECT_EQ(TakeAll(port).size(), 7u) << "the bytes are in the input buffer when it runs";
    EXPECT_FALSE(rxChar->Wait(100)) << "announced once, by the handler alone";

    // Clearing the handler brings the event back: the next byte must signal it and leave the count
    // as it was.
    port.SetDrainHandler(nullptr);
    const int seen = drains.load();
    pty.Write({0x42});
    ASSERT_TRUE(rxChar->Wait(3000));
    EXPECT_EQ(TakeAll(port), std::vector<uint8_t>{0x42});
    EXPECT_EQ(drains.load(), seen);
}

TEST_F(MonitoredPort, StartWhileAThreadIsHeldFails)
{
    // One thread at most: a second start is refused while the first one runs and also after a
    // stop, until JoinMonitoring has let go of it.
    EXPECT_FALSE(port.StartMonitoring());
    port.StopMonitoring();
    EXPECT_FALSE(port.StartMonitoring()) << "the stopped thread is still held until joined";
}

TEST_F(MonitoredPort, StopTwiceIsHarmlessAndTheThreadClosesTheDevice)
{
    port.StopMonitoring();
    port.StopMonitoring();
    port.JoinMonitoring();
    EXPECT_FALSE(port.IsOpen());
    // A second port object, so that success depends on the device being free and not on state kept
    // in the first one.
    CSerialPort other;
    EXPECT_TRUE(other.OpenPort(pty.SlavePath())) << "the device and its lock must be released";
}

TEST_F(MonitoredPort, HangUpIsReportedWritesAreDroppedAndStopStillJoins)
{
    pty.CloseMaster();
    // The thread reports the failed read and goes on serving the queue: the frame queued next is
    // taken up, fails as "WriteFile()" and is dropped, and the later stop and join must not hang.
    ASSERT_TRUE(WaitUntil([&] { return HasReport(port, "ReadFile()"); }));
    const uint8_t frame[3] = {1, 2, 3};
    port.QueueTransmit(frame, 3);
    EXPECT_TRUE(WaitUntil([&] { return HasReport(port, "WriteFile()"); }));
    port.StopMonitoring();
    port.JoinMonitoring();
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(MonitoredPort, ReopenJoinsTheRunningThreadAndMonitorsAgain)
{
    // Called without a stop. OpenPort has to end and join the old thread itself, or
    // StartMonitoring below would be refused.
    ASSERT_TRUE(port.OpenPort(pty.SlavePath()));
    ASSERT_TRUE(port.ConfigurePort(57600, 0, 8, 0, 2));
    ASSERT_TRUE(port.StartMonitoring());
    // Looked up again by name, since the fixture's pointer belongs to the event of the first
    // opening and the reopened port may signal another one.
    auto reopened = NamedEvents::Open(pty.SlavePath() + "EV_RXCHAR");
    ASSERT_TRUE(reopened);
    pty.Write({0x42});
    ASSERT_TRUE(reopened->Wait(3000));
    EXPECT_EQ(TakeAll(port), std::vector<uint8_t>{0x42});
}

}  // namespace
