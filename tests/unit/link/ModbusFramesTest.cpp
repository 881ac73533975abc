/*
 * Checks the byte level of the link in both directions. Requests go through SendRequest into a
 * capturing sender and are compared with complete frames, CRC included. Answers are fed to
 * AnswerFrameLength in growing pieces, and a frame it finds is passed on to IsAnswerValid and
 * AnswerValue. Both directions rest on CalcCrc16, which is tested separately against a bit-by-bit
 * calculation.
 */
#include "link/AnswerFraming.h"
#include "link/ModbusFrames.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the port: SendRequest hands over a frame without its CRC, and the sender completes
// it.
class CapturingSender : public IFrameSender {
public:
    void SendFrame(uint8_t* data, int length) override
    {
        uint16_t crc = CalcCrc16(data, static_cast<uint16_t>(length));
        // The CRC goes low byte first, into the two bytes behind the data, so the caller's buffer
        // must have room for length + 2. For the read of 0x40 the CRC is 0xDE85, sent as 85 DE.
        data[length] = static_cast<uint8_t>(crc & 0xFF);
        data[length + 1] = static_cast<uint8_t>(crc >> 8);
        frames.emplace_back(data, data + length + 2);
    }
    std::vector<std::vector<uint8_t>> frames;
};

struct RequestCase {
    int function;
    int address;
    int value;
    std::vector<uint8_t> bytes;  // empty: nothing sent
};

// GoogleTest finds this through the argument's namespace, so it must stay beside RequestCase;
// failures then show the frame in hex instead of raw memory.
void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << "function " << c.function << ", register " << c.address << ", value " << c.value << ": "
        << casenames::HexBytes(c.bytes);
}

class RequestFrames : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestFrames, SendRequestLaysOutTheFrameWithItsCrc)
{
    const RequestCase& c = GetParam();
    CapturingSender port;
    SendRequest(c.value, c.address, c.function, &port);
    if (c.bytes.empty()) {
        EXPECT_TRUE(port.frames.empty());
        return;
    }
    // Fatal, since frames[0] does not exist if nothing was sent.
    ASSERT_EQ(port.frames.size(), 1u);
    EXPECT_EQ(port.frames[0], c.bytes);
}

// For a read the value is ignored and the last field is the register count, so values 0 and 1 both
// give 00 01. A write carries the value high byte first: 1000 is 03 E8, and -5 becomes FF FB in
// two's complement. Functions 16 and 0 must send nothing.
INSTANTIATE_TEST_SUITE_P(Requests, RequestFrames,
                         ::testing::Values(RequestCase{3, 0x40, 0, {0x01, 0x03, 0x00, 0x40, 0x00, 0x01, 0x85, 0xDE}},
                                           RequestCase{3, 0x80, 1, {0x01, 0x03, 0x00, 0x80, 0x00, 0x01, 0x85, 0xE2}},
                                           RequestCase{6, 0x40, 1000, {0x01, 0x06, 0x00, 0x40, 0x03, 0xE8, 0x88, 0xA0}},
                                           RequestCase{6, 0x31, -5, {0x01, 0x06, 0x00, 0x31, 0xFF, 0xFB, 0xD8, 0x76}},
                                           RequestCase{16, 0x40, 1, {}}, RequestCase{0, 0x40, 1, {}}),
                         [](const ::testing::TestParamInfo<RequestCase>& info) {
                             const RequestCase& c = info.param;
                             // Test names must be unique within the suite and free of spaces and
                             // signs, so all three numbers go in and Identifier cleans up the
                             // text.
                             return casenames::Identifier("Function " + std::to_string(c.function) + " Register " +
                                                          std::to_string(c.address) + " Value " +
                                                          std::to_string(c.value));
                         });

TEST(Crc16, CheckValues)
{
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(CalcCrc16(digits, 9), 0x4B37);
    // With no bytes the start value comes back unchanged and the null pointer is not read.
    EXPECT_EQ(CalcCrc16(nullptr, 0), 0xFFFF);
}

// The two published tables against the CRC's definition: every one- and
// two-byte input (each table entry is reached from every register state).
TEST(Crc16, TablesAgreeWithTheBitwiseDefinition)
{
    // Works from the lowest bit up, hence the right shifts and the bit-reversed polynomial 0xA001.
    auto bitwise = [](const uint8_t* data, size_t n) {
        uint16_t crc = 0xFFFF;
        for (size_t i = 0; i < n; ++i) {
            crc ^= data[i];
            for (int b = 0; b < 8; ++b)
                crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        }
        return crc;
    };
    for (int a = 0; a < 256; ++a) {
        const uint8_t one[1] = {static_cast<uint8_t>(a)};
        // Fatal, so a wrong table entry stops at the first bad input instead of reporting
        // thousands.
        ASSERT_EQ(CalcCrc16(one, 1), bitwise(one, 1)) << a;
        for (int b = 0; b < 256; ++b) {
            const uint8_t two[2] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
            ASSERT_EQ(CalcCrc16(two, 2), bitwise(two, 2)) << a << " " << b;
        }
    }
}

struct AnswerCase {
    std::vector<uint8_t> bytes;
    int length;  // what the framing finds once all bytes are there: > 0 a frame, -1 none
    bool valid;
    // Compared only for a valid answer to a read; elsewhere the 0 is a filler.
    int value;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << casenames::HexBytes(c.bytes) << ": length " << c.length << ", " << (c.valid ? "valid" : "invalid")
        << ", value " << c.value;
}

class AnswerRules : public ::testing::TestWithParam<AnswerCase> {};

// Feeds the bytes one by one as the receive handling gathers them: until the
// frame's length is known the framing asks for more, then it stays the same;
// a whole frame's CRC and value are then read from it.
TEST_P(AnswerRules, LengthValidityAndValue)
{
    const AnswerCase& c = GetParam();
    // 0 means that more bytes are needed, so it also serves as "nothing decided yet".
    int found = 0;
    for (int n = 1; n <= static_cast<int>(c.bytes.size()); ++n) {
        const int length = AnswerFrameLength(c.bytes.data(), n, kSlaveAddress);
        // The first nonzero result is final, whether a length or -1: later bytes must neither
        // change a length nor revive a rejected frame.
        if (found != 0) {
            EXPECT_EQ(length, found) << "after " << n << " bytes";
        } else {
            found = length;
        }
    }
    EXPECT_EQ(found, c.length);
    if (c.length > 0) {
        // Keeps the CRC check below from reading past the end of the case's bytes.
        ASSERT_LE(c.length, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(IsAnswerValid(c.bytes.data(), c.length), c.valid);
        // Exceptions (0x83, 0x86) and write echoes (0x06) carry no register value to read.
        if (c.valid && c.bytes[1] == 3) {
            EXPECT_EQ(AnswerValue(c.bytes.data()), c.value);
        }
    }
}

// A read answer is 7 bytes: address, function, byte count, two data bytes and two CRC bytes. An
// exception is 5, its function code having the top bit set. Swapped CRC bytes still give length 7,
// because framing and validity are separate steps. FF FF must read as 65535, not -1.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerRules,
    ::testing::Values(AnswerCase{{0x01, 0x03, 0x02, 0x00, 0x64, 0xB9, 0xAF}, 7, true, 100},
                      AnswerCase{{0x01, 0x03, 0x02, 0xFF, 0xFF, 0xB9, 0xF4}, 7, true, 0xFFFF},
                      AnswerCase{{0x01, 0x03, 0x02, 0x00, 0x64, 0xAF, 0xB9}, 7, false, 0},  // CRC bytes swapped
                      AnswerCase{{0x01, 0x83, 0x02, 0xC0, 0xF1}, 5, true, 0},               // exception to a read
                      AnswerCase{{0x01, 0x86, 0x02, 0xC3, 0xA1}, 5, true, 0},               // exception to a write
                      AnswerCase{{0x01, 0x06, 0x00, 0x40, 0x03, 0xE8, 0x88, 0xA0}, 8, true, 0},
                      // Two registers: the link only ever asks for one, so this answers nothing.
                      AnswerCase{{0x01, 0x03, 0x04, 0x00, 0x64, 0x00, 0x65, 0x00, 0x00}, -1, false, 0},
                      AnswerCase{{0x01, 0x10, 0x00, 0x40, 0x00, 0x02, 0x00, 0x00}, -1, false, 0},  // never asked
                      AnswerCase{{0x02, 0x03, 0x02, 0x00, 0x64, 0xB9, 0xAF}, -1, false, 0},        // another address
                      AnswerCase{
                          {0x00, 0x01, 0x03, 0x02, 0x00, 0x64, 0xB9, 0xAF}, -1, false, 0}),  // a stray byte first
    [](const ::testing::TestParamInfo<AnswerCase>& info) {
        // The name is made from the bytes alone, so two cases with the same bytes would clash.
        return casenames::Identifier("Frame " + casenames::HexBytes(info.param.bytes));
    });

}  // namespace
