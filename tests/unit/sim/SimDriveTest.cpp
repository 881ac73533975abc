/*
 * Hand-built Modbus RTU requests go into a simulated drive as raw bytes, and the answer bytes,
 * registers, request counter and write log are compared with literal expectations. Ask carries a
 * frame to the drive, and WithCrc completes a body written without its checksum. A table of cases
 * pins the protocol answers, while the single tests cover sequences such as a write followed by a
 * read back. Where the motor model matters, a test moves a FakeClock by hand, reads a register and
 * then checks the outcome, in that order. Tests build their own drives, so nothing written in one
 * reaches another.
 */
#include "platform/core/Clock.h"
#include "sim/SimDrive.h"
#include "SimTestFrames.h"
#include "support/CaseNames.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <span>

namespace {

// Passes the bytes on untouched, checksum included, so a test can damage a frame before sending
// it. An empty result means the drive stayed silent.
std::vector<uint8_t> Ask(SimDrive& drive, const std::vector<uint8_t>& frame)
{
    return drive.Handle(frame.data(), frame.size());
}

struct HandleCase {
    const char* name;
    std::vector<uint8_t> request;  // without CRC
    std::vector<uint8_t> answer;   // without CRC; empty: no answer
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HandleCase. Without it a failing case would be shown as a raw byte dump.
void PrintTo(const HandleCase& c, std::ostream* os)
{
    *os << c.name << ": " << casenames::HexBytes(c.request) << " -> " << casenames::HexBytes(c.answer);
}

class HandleTable : public ::testing::TestWithParam<HandleCase> {};

TEST_P(HandleTable, AnswersAsAModbusSlave)
{
    const HandleCase& c = GetParam();
    FakeClock clock;
    SimDrive drive(clock);
    // Silence must stay zero bytes long: WithCrc on an empty body would still append two checksum
    // bytes.
    std::vector<uint8_t> expected = c.answer.empty() ? std::vector<uint8_t>{} : WithCrc(c.answer);
    EXPECT_EQ(Ask(drive, WithCrc(c.request)), expected);
}

// Addresses and quantities are sent high byte first, and a refusal answers with the function code
// plus 0x80 and a reason: 1 for the function, 2 for the address, 3 for the quantity or length. The
// last register is 164 (0xA4), so a read of 6 from 0xA0 is refused because it would end at 165.
// HighAddressByte asks for 256; a drive that looked at the low byte alone would wrongly serve
// register 0. The names become part of the test names, so they must be unique and hold no spaces
// or dashes.
INSTANTIATE_TEST_SUITE_P(
    Requests, HandleTable,
    ::testing::Values(HandleCase{"ReadOne", {1, 3, 0, 0x40, 0, 1}, {1, 3, 2, 0x01, 0x2C}},                   // Pp 300
                      HandleCase{"ReadThree", {1, 3, 0, 0x40, 0, 3}, {1, 3, 6, 0x01, 0x2C, 0, 0, 0, 0x5A}},  // Pp Pd Pf
                      HandleCase{"ReadLine", {1, 3, 0, 10, 0, 1}, {1, 3, 2, 0x0F, 0xA0}},                    // 4000
                      HandleCase{"LinkCheck", {1, 3, 0, 0x80, 0, 1}, {1, 3, 2, 0, 1}},
                      HandleCase{"RunStatusRunningNoAlarm", {1, 3, 0, 0x81, 0, 1}, {1, 3, 2, 0, 1}},
                      HandleCase{"LastRegister", {1, 3, 0, 0xA4, 0, 1}, {1, 3, 2, 0, 0}},
                      HandleCase{"ReadPastTheMap", {1, 3, 0, 0xA5, 0, 1}, {1, 0x83, 2}},
                      HandleCase{"RangeRunsPast164", {1, 3, 0, 0xA0, 0, 6}, {1, 0x83, 2}},
                      HandleCase{"HighAddressByte", {1, 3, 0x01, 0x00, 0, 1}, {1, 0x83, 2}},
                      HandleCase{"QuantityZero", {1, 3, 0, 0, 0, 0}, {1, 0x83, 3}},
                      HandleCase{"Quantity126", {1, 3, 0, 0, 0, 126}, {1, 0x83, 3}},
                      HandleCase{"WriteOne", {1, 6, 0, 0x40, 0x03, 0xE8}, {1, 6, 0, 0x40, 0x03, 0xE8}},
                      HandleCase{"WriteOnePastTheMap", {1, 6, 0, 0xA5, 0, 1}, {1, 0x86, 2}},
                      HandleCase{"WriteMany", {1, 16, 0, 0x50, 0, 2, 4, 0, 1, 0, 2}, {1, 16, 0, 0x50, 0, 2}},
                      HandleCase{"WriteManyPastTheMap", {1, 16, 0, 0xA4, 0, 2, 4, 0, 1, 0, 2}, {1, 0x90, 2}},
                      HandleCase{"WriteManyByteCountWrong", {1, 16, 0, 0x50, 0, 2, 2, 0, 1}, {1, 0x90, 3}},
                      HandleCase{"WriteManyQuantityZero", {1, 16, 0, 0x50, 0, 0, 0}, {1, 0x90, 3}},
                      HandleCase{"ReadTooShort", {1, 3, 0, 0x40, 0}, {1, 0x83, 3}},
                      HandleCase{"UnknownFunction", {1, 4, 0, 0, 0, 1}, {1, 0x84, 1}},
                      HandleCase{"OtherSlave", {2, 3, 0, 0x40, 0, 1}, {}},
                      HandleCase{"BroadcastWrite", {0, 6, 0, 0x40, 0, 1}, {}},
                      HandleCase{"BroadcastRead", {0, 3, 0, 0x40, 0, 1}, {}}),
    [](const ::testing::TestParamInfo<HandleCase>& info) { return std::string(info.param.name); });

TEST(SimDrive, IgnoresABadCrcOrAShortFrame)
{
    SimDrive drive;
    std::vector<uint8_t> frame = WithCrc({1, 3, 0, 0x40, 0, 1});
    // The frame is 8 bytes long, so index 7 is the high checksum byte; one flipped bit there
    // leaves the request itself intact.
    frame[7] ^= 0x40;
    EXPECT_TRUE(Ask(drive, frame).empty());
    // Two bytes cannot hold an address, a function code and a two-byte checksum.
    std::vector<uint8_t> tiny{1, 3};
    EXPECT_TRUE(Ask(drive, tiny).empty());
    EXPECT_TRUE(drive.Handle(nullptr, 0).empty());
    // Frames dropped before they are understood do not count as requests, unlike those answered
    // with an exception.
    EXPECT_EQ(drive.RequestCount(), 0u);
    EXPECT_EQ(drive.Register(64), 300);
}

// Asks for registers 0 to 124. A quantity of 125 is the largest accepted; the table above shows
// 126 being refused.
TEST(SimDrive, ReadsTheFullMapInOneRequest)
{
    SimDrive drive;
    std::vector<uint8_t> a = Ask(drive, WithCrc({1, 3, 0, 0, 0, 125}));
    // Address, function, byte count and two checksum bytes make 5, and 125 registers make 250.
    // This is an ASSERT because the lines below index into the answer.
    ASSERT_EQ(a.size(), 5u + 250u);
    EXPECT_EQ(a[2], 250);
    // Running the Modbus checksum over a frame that ends in its own checksum, low byte first,
    // gives 0.
    EXPECT_EQ(CalcCrc16(a.data(), static_cast<uint16_t>(a.size())), 0);
    // Data starts at index 3 with two bytes a register, so register 10 sits at indexes 23 and 24:
    // 0x0F, 0xA0 is 4000.
    EXPECT_EQ((a[3 + 2 * 10] << 8) | a[4 + 2 * 10], 4000);  // register 10
}

// The wire carries 16-bit two's complement: 0xFFFB is 65531 unsigned and -5 as Register returns
// it. The read back must give the same two bytes.
TEST(SimDrive, WriteSingleThenReadBackSigned)
{
    SimDrive drive;
    EXPECT_FALSE(Ask(drive, WithCrc({1, 6, 0, 0x31, 0xFF, 0xFB})).empty());  // -5 to Input Offset
    EXPECT_EQ(drive.Register(0x31), -5);
    EXPECT_EQ(Ask(drive, WithCrc({1, 3, 0, 0x31, 0, 1})), WithCrc({1, 3, 2, 0xFF, 0xFB}));
}

TEST(SimDrive, WriteMultipleThenReadBack)
{
    SimDrive drive;
    // Three registers need a byte count of 6. The last word, 0x8000, is the lowest value a signed
    // 16-bit register can hold.
    Ask(drive, WithCrc({1, 16, 0, 0x60, 0, 3, 6, 0x00, 0x64, 0x00, 0xC8, 0x80, 0x00}));
    EXPECT_EQ(drive.Register(0x60), 100);
    EXPECT_EQ(drive.Register(0x61), 200);
    EXPECT_EQ(drive.Register(0x62), -32768);
    EXPECT_EQ(Ask(drive, WithCrc({1, 3, 0, 0x60, 0, 3})), WithCrc({1, 3, 6, 0, 0x64, 0, 0xC8, 0x80, 0}));
}

// A refused write must be refused whole, before its first register is stored. The first request
// covers 163 to 165, and 165 does not exist, so 164 must not receive its 2 either. The second
// announces two registers but brings bytes for one, and 0x40 must keep its 300 instead of taking
// the 1.
TEST(SimDrive, RejectedRequestsChangeNothing)
{
    SimDrive drive;
    Ask(drive, WithCrc({1, 16, 0, 0xA3, 0, 3, 6, 0, 1, 0, 2, 0, 3}));  // runs past 164
    Ask(drive, WithCrc({1, 16, 0, 0x40, 0, 2, 2, 0, 1}));              // byte count wrong
    EXPECT_EQ(drive.Register(0x40), 300);
    EXPECT_EQ(drive.Register(0xA4), 0);
}

TEST(SimDrive, LogsEveryRegisterWrittenByARequestWithTheWordItHeld)
{
    SimDrive drive;
    drive.SetRegister(0x40, 300);  // not a request: not logged
    drive.SetRegister(0x41, 12);
    Ask(drive, WithCrc({1, 6, 0, 0x40, 0x01, 0x2C}));                  // 300 again
    Ask(drive, WithCrc({1, 16, 0, 0x40, 0, 2, 4, 0xFF, 0xFF, 0, 7}));  // -1, 7
    Ask(drive, WithCrc({1, 16, 0, 0xA3, 0, 3, 6, 0, 1, 0, 2, 0, 3}));  // refused
    Ask(drive, WithCrc({1, 3, 0, 0x40, 0, 1}));                        // a read
    // An entry holds the address, the word written and the word held before. Writing 300 over 300
    // is logged although nothing changes, and the two-register write gives two entries in address
    // order.
    const std::vector<SimDrive::LoggedWrite> expected = {{0x40, 300, 300}, {0x40, -1, 300}, {0x41, 7, 12}};
    EXPECT_EQ(drive.WriteLog(), expected);
    // Counts registers, not requests: one from the single write and two from the multiple write.
    EXPECT_EQ(drive.WriteCount(), 3u);
}

// Address 0 is the Modbus broadcast: the write takes effect but gets no answer. A frame for slave
// 2 is also met with silence, so the register has to be checked to tell the two apart.
TEST(SimDrive, BroadcastWritesAreCarriedOutSilently)
{
    SimDrive drive;
    EXPECT_TRUE(Ask(drive, WithCrc({0, 6, 0, 0x40, 0, 77})).empty());
    EXPECT_EQ(drive.Register(0x40), 77);
    EXPECT_TRUE(Ask(drive, WithCrc({2, 6, 0, 0x40, 0, 99})).empty());  // another slave's
    EXPECT_EQ(drive.Register(0x40), 77);
}

TEST(SimDrive, LinkCheckKeepsItsValueAndRequestsAreCounted)
{
    SimDrive drive;
    Ask(drive, WithCrc({1, 6, 0, 0x80, 0x12, 0x34}));
    // The link check register stays at 1 whatever a master writes to it.
    EXPECT_EQ(drive.Register(0x80), 1);
    Ask(drive, WithCrc({1, 4, 0, 0, 0, 1}));     // exception, still a request
    Ask(drive, WithCrc({2, 3, 0, 0x40, 0, 1}));  // not ours
    // The write to 0x80 and the unknown function count; the frame for slave 2 does not.
    EXPECT_EQ(drive.RequestCount(), 2u);
}

TEST(SimDrive, SetRegisterOutsideTheMapIsIgnored)
{
    SimDrive drive;
    drive.SetRegister(-1, 5);
    // kRegisterCount is the first address past the end, so together with -1 it tests both edges.
    // Reads outside the map give 0.
    drive.SetRegister(kRegisterCount, 5);
    EXPECT_EQ(drive.Register(kRegisterCount), 0);
    EXPECT_EQ(drive.Register(-1), 0);
    drive.SetRegister(70, 3);
    EXPECT_EQ(drive.Register(70), 3);
}

// Every register a parameter screen reads and writes starts from a plausible
// value and keeps what is written, the packed words of System Config included.
TEST(SimDrive, ParameterRegistersHaveDefaultsAndKeepWrittenValues)
{
    SimDrive drive;
    for (int address : {kRegPp,
                        kRegPf,
                        kRegPosFilter,
                        kRegPosErrorSetting,
                        kRegVp,
                        kRegVi,
                        kRegVf,
                        kRegVelLimit,
                        kRegAcc,
                        kRegDec,
                        kRegCp,
                        kRegCi,
                        kRegContinuousCurrent,
                        kRegLimitCurrent,
                        kRegTempLimit,
                        kRegOverVoltageLimit,
                        kRegUnderVoltageLimit,
                        kRegI2tLimit,
                        kRegLine,
                        kRegGearNumerator,
                        kRegGearDenominator})
        EXPECT_GT(drive.Register(address), 0) << address;
    EXPECT_LT(drive.Register(kRegUnderVoltageLimit), drive.Register(kRegOverVoltageLimit));
    EXPECT_LE(drive.Register(kRegContinuousCurrent), drive.Register(kRegLimitCurrent));
    EXPECT_LE(drive.Register(kRegContinuousVel), drive.Register(kRegVelLimit));

    int16_t next = 1;
    // The span type gives the groups one common element type, which the braced list needs even if
    // the arrays differ in length.
    for (auto group : {std::span<const int>(kGroupPosLoop), std::span<const int>(kGroupVelLoop),
                       std::span<const int>(kGroupCurrentLoop), std::span<const int>(kGroupThreshold),
                       std::span<const int>(kGroupSystemConfig)}) {
        for (int address : group) {
            // Runs -13, -6, 1, 8 and so on, so neighbours differ and the first two writes exercise
            // the sign. For -13 the word is 0xFFF3, sent as 0xFF, 0xF3.
            const int16_t value = static_cast<int16_t>(next * 7 - 20);
            EXPECT_FALSE(Ask(drive, WithCrc({1, 6, 0, static_cast<uint8_t>(address),
                                             static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8),
                                             static_cast<uint8_t>(value & 0xFF)}))
                             .empty());
            EXPECT_EQ(drive.Register(address), value) << address;
            ++next;
        }
    }
    // Codes of the control words are kept as written, whatever they are.
    for (int code : {ControlModeCode::kVelRamp, ControlModeCode::kTorqueDigital, 0x1234}) {
        drive.SetRegister(kRegControlMode, static_cast<int16_t>(code));
        EXPECT_EQ(drive.Register(kRegControlMode), code);
    }
}

TEST(SimDrive, RunBitFollowsTheMotorModel)
{
    FakeClock clock;
    SimDrive drive(clock);
    EXPECT_TRUE(drive.MotorEnabled());
    EXPECT_EQ(drive.Register(kRegRunStatus) & kRunStatusRunning, kRunStatusRunning);

    drive.SetMotorEnabled(false);
    EXPECT_EQ(drive.Register(kRegRunStatus) & kRunStatusRunning, 0);
    const uint64_t stepsBefore = drive.ModelSteps();
    clock.AdvanceMs(50);
    // The value is not used. The read comes after the clock moves and before the steps are
    // compared, giving the drive its chance to catch up.
    drive.Register(kRegRealVel);
    EXPECT_EQ(drive.ModelSteps(), stepsBefore) << "a disabled motor stands";

    // Writing the run bit into the status word switches the motor back on, the same as enabling it
    // directly.
    drive.SetRegister(kRegRunStatus, kRunStatusRunning);  // as --set 129=1 does
    EXPECT_TRUE(drive.MotorEnabled());
    clock.AdvanceMs(50);
    drive.Register(kRegRealVel);
    EXPECT_GT(drive.ModelSteps(), stepsBefore);
    EXPECT_EQ(drive.Register(kRegRunStatus) & kRunStatusRunning, kRunStatusRunning);
}

TEST(SimDrive, FaultBitsShowInTheRunStatusWordBesideTheRunBit)
{
    for (int bit : kRunStatusFaultBits) {
        FakeClock clock;
        SimDrive drive(clock);
        drive.SetFaultBits(bit);
        // Comparing the whole word, not just the one bit, also catches a fault bit that was not
        // asked for.
        EXPECT_EQ(drive.Register(kRegRunStatus), kRunStatusRunning | bit) << bit;
        drive.SetMotorEnabled(false);
        EXPECT_EQ(drive.Register(kRegRunStatus), bit) << "the fault stays while the motor stands";
    }
    FakeClock clock;
    SimDrive drive(clock);
    EXPECT_EQ(drive.Register(kRegRunStatus), kRunStatusRunning) << "a healthy drive sets no fault bit";
    // A fault cleared, or replaced by another, is gone from the word.
    drive.SetFaultBits(kRunStatusOverCurrent | kRunStatusOverLoad);
    // SetFaultBits replaces the earlier set instead of adding to it: 0x12 gives way to 0x20, so
    // the word reads 0x21 with the run bit. Merging them would give 0x33.
    drive.SetFaultBits(kRunStatusOverTemp);
    EXPECT_EQ(drive.Register(kRegRunStatus), kRunStatusRunning | kRunStatusOverTemp);
    drive.SetFaultBits(0);
    EXPECT_EQ(drive.Register(kRegRunStatus), kRunStatusRunning);
}

TEST(SimDrive, PosErrorBitIsSetWhileThePositionErrorExceedsItsSetting)
{
    FakeClock clock;
    SimDrive drive(clock);
    constexpr int kSetting = 20;
    drive.SetRegister(kRegPosErrorSetting, kSetting);
    // Counting both outcomes keeps the test from passing on a motion that never crosses the limit.
    int set = 0, clear = 0;
    for (int ms = 0; ms < 4000; ms += 10) {
        clock.AdvanceMs(10);
        const int error = drive.Register(kRegPosError);  // the same instant: the clock stands between the reads
        const bool bit = (drive.Register(kRegRunStatus) & kRunStatusPosError) != 0;
        // The comparison is strict and ignores the sign: an error of 20 or -20 leaves the bit
        // clear, 21 or -21 sets it.
        EXPECT_EQ(bit, std::abs(error) > kSetting) << "at " << ms << " ms, error " << error;
        (bit ? set : clear) += 1;
    }
    EXPECT_GT(set, 0) << "the move gives errors beyond the setting";
    EXPECT_GT(clear, 0);
}

}  // namespace

namespace {

// A drive set to another address answers from it, and to nothing else.
TEST(SimDrive, AnswersOnlyRequestsToItsAddressAndFromIt)
{
    struct Case {
        uint8_t to;
        std::vector<uint8_t> answer;  // without CRC; empty: none
    };
    FakeClock clock;
    SimDrive drive(clock);
    drive.SetAddress(5);
    // Address 1, which the other tests use without setting it, must fall silent once the drive is
    // moved to 5. Address 0 gets no answer because a read cannot be broadcast.
    for (const Case& c : {Case{5, {5, 3, 2, 0x01, 0x2C}}, Case{1, {}}, Case{6, {}}, Case{0, {}}}) {
        const std::vector<uint8_t> expected = c.answer.empty() ? std::vector<uint8_t>{} : WithCrc(c.answer);
        // Without the conversion to int the address would be printed as a character.
        EXPECT_EQ(Ask(drive, WithCrc({c.to, 3, 0, 0x40, 0, 1})), expected) << int{c.to};
    }
    EXPECT_EQ(Ask(drive, WithCrc({5, 6, 0, 0x40, 0, 9})), WithCrc({5, 6, 0, 0x40, 0, 9}));
    // Register 200 lies past 164; the exception must carry address 5 as well.
    EXPECT_EQ(Ask(drive, WithCrc({5, 3, 0, 200, 0, 1})), WithCrc({5, 0x83, 2}));  // its refusals too
}

}  // namespace
