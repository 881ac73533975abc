// The drive's address: every request goes to the one set, and only answers
// from it are taken, whatever another drive on the bus sends.
#include "LinkFixture.h"

#include <vector>

namespace {

std::vector<uint8_t> ReadAnswerFrom(uint8_t slave, uint16_t word)
{
    return WithCrc({slave, 0x03, 0x02, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)});
}

class SlaveAddress : public LinkFixture {};

TEST_F(SlaveAddress, RequestsGoToTheAddressSetAndAnswersFromAnotherAreNotTaken)
{
    state.SetSlaveAddress(5);
    scheduler.QueueRead(64);
    scheduler.QueueWrite(65, 7);
    scheduler.StartAt(0);

    ASSERT_TRUE(TickUntilSent());
    const std::vector<uint8_t> read = port.Sent().back().bytes;
    ASSERT_EQ(read.size(), 8u);
    EXPECT_EQ(read[0], 5);
    EXPECT_EQ(CalcCrc16(read.data(), 8), 0);  // the CRC covers the address

    Deliver(ReadAnswerFrom(1, 0x1234));  // the drive at address 1
    EXPECT_EQ(state.BusFree(), 0);
    EXPECT_EQ(sink.Count(), 0u);
    EXPECT_FALSE(handler.RegisterKnown(64));
    Deliver(ReadAnswerFrom(5, 0x0042));
    EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kMain, WM_REG_VALUE, 64, 0x42}}));
    EXPECT_EQ(state.BusFree(), 1);

    ASSERT_TRUE(TickUntilSent());
    std::vector<uint8_t> write = port.Sent().back().bytes;
    EXPECT_EQ(write[0], 5);
    std::vector<uint8_t> fromOne(write.begin(), write.begin() + 6);
    fromOne[0] = 1;
    Deliver(WithCrc(fromOne));
    EXPECT_EQ(state.BusFree(), 0);
    EXPECT_FALSE(handler.RegisterKnown(65));
    Deliver(write);
    EXPECT_EQ(state.BusFree(), 1);
    EXPECT_EQ(handler.RegisterImage(65), 7);
    EXPECT_EQ(state.GiveUpRequested(), GiveUpReason::None);
}

// Another drive's answer right beside ours is neither taken nor counted as
// a second answer to our request.
TEST_F(SlaveAddress, AnAnswerFromAnotherAddressBesideOursIsNoDuplicate)
{
    state.SetSlaveAddress(5);
    PutInFlight(64);
    InFlightRequest r = state.Request();
    r.slave = 5;
    state.SetRequest(r);
    std::vector<uint8_t> bytes = ReadAnswerFrom(1, 0x1111);
    const std::vector<uint8_t> ours = ReadAnswerFrom(5, 0x0200);
    bytes.insert(bytes.end(), ours.begin(), ours.end());
    const std::vector<uint8_t> after = ReadAnswerFrom(1, 0x2222);
    bytes.insert(bytes.end(), after.begin(), after.end());
    Deliver(bytes);
    EXPECT_EQ(handler.RegisterImage(64), 0x200);
    EXPECT_EQ(state.GiveUpRequested(), GiveUpReason::None);
    EXPECT_EQ(state.BusFree(), 1);
}

TEST(SlaveAddressSetting, OneTo247OthersLeaveItAsItIs)
{
    struct Case {
        int set;
        int holds;
    };
    for (const Case c : {Case{5, 5}, Case{247, 247}, Case{1, 1}, Case{0, 1}, Case{248, 1}, Case{-5, 1}}) {
        LinkState state;
        EXPECT_EQ(state.SlaveAddress(), 1);
        state.SetSlaveAddress(c.set);
        EXPECT_EQ(state.SlaveAddress(), c.holds) << c.set;
        state.Reset();  // a new connection keeps it
        EXPECT_EQ(state.SlaveAddress(), c.holds) << c.set;
    }
}

}  // namespace
