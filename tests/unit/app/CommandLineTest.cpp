// The options of ardel-servo: accepted forms, and what is refused.
#include "app/CommandLine.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace servo;

namespace {

// Runs the command-line parser over a table of argument lists and compares what it returns, the
// error text and the parsed options with the expectations in each row. A row flows from the table
// through the parameterized fixture into one test body, which puts a program name in front of the
// arguments and parses them into fresh variables. The same row also supplies the text printed on
// failure and the name of the case. A separate test searches the usage text for the options'
// spellings.
struct CommandLineCase {
    std::vector<const char*> args;
    bool ok;
    std::vector<std::string> ports;
    bool demo;
    bool help;
    // Must be "" in accepted rows and never null, since it is compared as text whether or not
    // parsing succeeds.
    const char* error;
    // From here on the fields have defaults, so a row can stop after the error text and then
    // expects 100 ms and slave 1. Rows are filled by position: a new field belongs at the end,
    // with a default, or the existing rows shift.
    int timeoutMs = 100;
    int slave = 1;
    bool noSettings = false;
    bool version = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. The arguments are copied into strings because bare char pointers would be printed with
// their addresses.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(std::vector<std::string>(c.args.begin(), c.args.end()));
    if (c.ok)
        *os << " accepted";
    else
        *os << " says " << ::testing::PrintToString(c.error);
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, Parses)
{
    const CommandLineCase& c = GetParam();
    // The row's arguments start at index 1: {"--timeout", "450", "--demo"} gives a count of 4. No
    // null pointer ends the array, so the count alone bounds it.
    std::vector<const char*> argv = {"ardel-servo"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CommandLine options;
    std::string error;
    EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error), c.ok);
    EXPECT_EQ(error, c.error);
    // For a refused row only the result and the message are compared; its ports and flags are mere
    // fillers.
    if (c.ok) {
        EXPECT_EQ(options.ports, c.ports);
        EXPECT_EQ(options.demo, c.demo);
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.timeoutMs, c.timeoutMs);
        // Worked out from the arguments, not stored in the row. rfind with position 0 matches only
        // at the start, so both "--timeout" and "--timeout=450" count. The row "--timeout=100"
        // needs this: its value equals the default, and only this flag shows it was given.
        EXPECT_EQ(options.timeoutGiven, std::any_of(c.args.begin(), c.args.end(), [](const char* a) {
                      return std::string(a).rfind("--timeout", 0) == 0;
                  }));
        EXPECT_EQ(options.slaveAddress, c.slave);
        EXPECT_EQ(options.noSettings, c.noSettings);
        EXPECT_EQ(options.version, c.version);
    }
}

// The last argument builds each case's name from its words; GoogleTest needs these names to be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineTest,
    ::testing::Values(
        CommandLineCase{{}, true, {}, false, false, ""},
        CommandLineCase{
            {"--port", "/dev/ttyUSB1", "--port=/dev/ttyS0"}, true, {"/dev/ttyUSB1", "/dev/ttyS0"}, false, false, ""},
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
        CommandLineCase{
            {"--timeout", "0"}, false, {}, false, false, "--timeout needs a number of milliseconds from 1 to 60000"},
        CommandLineCase{
            {"--timeout", "12x"}, false, {}, false, false, "--timeout needs a number of milliseconds from 1 to 60000"},
        CommandLineCase{
            {"--timeout"}, false, {}, false, false, "--timeout needs a number of milliseconds from 1 to 60000"},
        // --opt=value for every option that takes a value, and the options added later.
        CommandLineCase{{"--timeout=450"}, true, {}, false, false, "", 450},
        CommandLineCase{{"--timeout=100"}, true, {}, false, false, "", 100},
        CommandLineCase{
            {"--timeout="}, false, {}, false, false, "--timeout needs a number of milliseconds from 1 to 60000"},
        CommandLineCase{{"--timeout", "60001"},
                        false,
                        {},
                        false,
                        false,
                        "--timeout needs a number of milliseconds from 1 to 60000"},
        CommandLineCase{{"--slave", "5"}, true, {}, false, false, "", 100, 5},
        CommandLineCase{{"--slave=247", "--demo"}, true, {}, true, false, "", 100, 247},
        CommandLineCase{{"--slave", "1"}, true, {}, false, false, "", 100, 1},
        CommandLineCase{{"--slave", "0"}, false, {}, false, false, "--slave needs an address from 1 to 247"},
        CommandLineCase{{"--slave", "248"}, false, {}, false, false, "--slave needs an address from 1 to 247"},
        CommandLineCase{{"--slave", "5x"}, false, {}, false, false, "--slave needs an address from 1 to 247"},
        CommandLineCase{{"--slave", "-3"}, false, {}, false, false, "--slave needs an address from 1 to 247"},
        CommandLineCase{{"--slave"}, false, {}, false, false, "--slave needs an address from 1 to 247"},
        CommandLineCase{
            {"--no-settings", "--port=/dev/ttyUSB2"}, true, {"/dev/ttyUSB2"}, false, false, "", 100, 1, true},
        CommandLineCase{{"--version"}, true, {}, false, false, "", 100, 1, false, true},
        CommandLineCase{{"--verbose=3"}, false, {}, false, false, "unknown option '--verbose=3'"},
        CommandLineCase{{"--demo=1"}, false, {}, false, false, "--demo takes no value"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return casenames::CommandWords(info.param.args); });

TEST(CommandLineUsageTest, NamesEveryOption)
{
    const std::string usage = CommandLineUsage();
    // The list is kept by hand, so a new option is checked only once it is added here. Options
    // that take a value are searched for together with their placeholder.
    for (const char* option :
         {"--port PATH", "--demo", "--help", "--version", "--timeout MS", "--slave N", "--no-settings"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
