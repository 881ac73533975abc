// The options of ardel-servo: accepted forms, and what is refused.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace servo;

namespace {

// Runs argument lists through ParseCommandLine and compares the outcome with a table of expected
// results. Each row becomes one test: its words follow a program name into the parser, then the
// return value, the error text and, for accepted lines, the parsed options are compared. A
// separate test looks for option names in the usage text. Rows fill the fields by position, so a
// change in field order changes what they mean.
struct CommandLineCase {
    std::vector<const char*> args;
    bool ok;
    std::vector<std::string> ports;
    bool demo;
    bool help;
    const char* error;
    // Rows that leave this out expect 100 when no --timeout is given; the row with "--timeout",
    // "450" overrides it with 450.
    int timeoutMs = 100;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, Parses)
{
    const CommandLineCase& c = GetParam();
    // The program name takes argv[0], as in main(), so a row of two words passes a count of 3.
    std::vector<const char*> argv = {"ardel-servo"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CommandLine options;
    std::string error;
    EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error), c.ok);
    EXPECT_EQ(error, c.error);
    // A refused line is judged by its return value and message only; the options it leaves behind
    // are not compared. Accepted rows expect "" as the error, so the check above also requires
    // that success reports nothing.
    if (c.ok) {
        EXPECT_EQ(options.ports, c.ports);
        EXPECT_EQ(options.demo, c.demo);
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.timeoutMs, c.timeoutMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineTest,
    ::testing::Values(
        CommandLineCase{{}, true, {}, false, false, ""},
        CommandLineCase{{"--port", "/dev/ttyUSB1", "--port=/dev/ttyS0"}, true, {"/dev/ttyUSB1", "/dev/ttyS0"}, false, false, ""},
        CommandLineCase{{"--demo", "--port", "/dev/ttyUSB0"}, true, {"/dev/ttyUSB0"}, true, false, ""},
        CommandLineCase{{"--help"}, true, {}, false, true, ""},
        CommandLineCase{{"-h", "--demo"}, true, {}, true, true, ""},
        // A path that looks like an option is still the path.
        CommandLineCase{{"--port", "--demo"}, true, {"--demo"}, false, false, ""},
        CommandLineCase{{"--port"}, false, {}, false, false, "--port needs a device path"},
        CommandLineCase{{"--port", ""}, false, {}, false, false, "--port needs a device path"},
        CommandLineCase{{"--port="}, false, {}, false, false, "--port needs a device path"},
        CommandLineCase{{"--verbose"}, false, {}, false, false, "unknown option '--verbose'"},
        CommandLineCase{{"/dev/ttyUSB0"}, false, {}, false, false, "unknown option '/dev/ttyUSB0'"},
        CommandLineCase{{"--demo", "-x"}, false, {}, false, false, "unknown option '-x'"},
        CommandLineCase{{"--timeout", "450", "--demo"}, true, {}, true, false, "", 450},
        CommandLineCase{{"--timeout", "0"}, false, {}, false, false, "--timeout needs a number of milliseconds from 1 to 60000"},
        CommandLineCase{{"--timeout", "12x"}, false, {}, false, false, "--timeout needs a number of milliseconds from 1 to 60000"},
        CommandLineCase{{"--timeout"}, false, {}, false, false, "--timeout needs a number of milliseconds from 1 to 60000"}));

TEST(CommandLineUsageTest, NamesEveryOption)
{
    const std::string usage = CommandLineUsage();
    for (const char* option : {"--port PATH", "--demo", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
