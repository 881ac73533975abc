#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ctl;

namespace {

bool Parse(std::vector<std::string> args, CommandLine& cmd, std::string& error)
{
    args.insert(args.begin(), "ardelctl");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cmd, error);
}

struct BadLine {
    std::vector<std::string> args;
    const char* errorPart;
};

class RejectedCommandLines : public ::testing::TestWithParam<BadLine> {};

// Everything is checked before the port is opened: a bad line sends nothing.
TEST_P(RejectedCommandLines, SayWhy)
{
    CommandLine cmd;
    std::string error;
    EXPECT_FALSE(Parse(GetParam().args, cmd, error));
    EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RejectedCommandLines,
    ::testing::Values(BadLine{{"read", "1"}, "--port is required"},
                      BadLine{{"--port", "/dev/x"}, "no command"},
                      BadLine{{"--port", "/dev/x", "read"}, "at least one address"},
                      BadLine{{"--port", "/dev/x", "read", "165"}, "bad address '165'"},
                      BadLine{{"--port", "/dev/x", "read", "-1"}, "bad address"},
                      BadLine{{"--port", "/dev/x", "read", "12abc"}, "bad address"},
                      BadLine{{"--port", "/dev/x", "write", "64"}, "ADDR=VALUE"},
                      BadLine{{"--port", "/dev/x", "write", "64=70000"}, "bad value"},
                      BadLine{{"--port", "/dev/x", "write", "64=-32769"}, "bad value"},
                      BadLine{{"--port", "/dev/x", "write", "64=1", "65=x"}, "bad value in '65=x'"},
                      BadLine{{"--port", "/dev/x", "write", "128=1"}, "link check"},
                      BadLine{{"--port", "/dev/x", "--baud", "12345", "sweep"}, "bad baud rate"},
                      BadLine{{"--port", "/dev/x", "sweep", "1"}, "no arguments"},
                      BadLine{{"--port", "/dev/x", "erase"}, "unknown command"},
                      BadLine{{"--speed", "1", "sweep"}, "unknown option"}));

TEST(CommandLine, ReadsWritesAndOptions)
{
    CommandLine cmd;
    std::string error;
    ASSERT_TRUE(Parse({"--port", "/dev/ttyUSB0", "--baud", "115200", "read", "64", "0x41", "164"}, cmd, error));
    EXPECT_EQ(cmd.port, "/dev/ttyUSB0");
    EXPECT_EQ(cmd.baud, 115200);
    EXPECT_EQ(cmd.verb, Verb::Read);
    EXPECT_EQ(cmd.addresses, (std::vector<int>{64, 65, 164}));

    CommandLine w;
    ASSERT_TRUE(Parse({"--port", "p", "write", "64=-5", "10=65535"}, w, error));
    EXPECT_EQ(w.baud, 57600);
    EXPECT_EQ(w.writes, (std::vector<std::pair<int, int>>{{64, -5}, {10, 65535}}));
}

}  // namespace
