/*
 * Checks how ardelctl's words become a CommandLine or a refusal with a message. Most suites are
 * tables of rows: Parse puts the program's name in front of a row's words and runs the parser, and
 * the test then looks at the fields filled in or for a part of the message. RejectedCommandLines
 * is instantiated three times, so that refusals of a later group of options reuse the same test
 * body. The environment tests set variables of the whole process and remove them again, since the
 * other tests count on the built-in defaults. The shell tests go another way, through
 * SplitCommandWords and then ParseShellCommand.
 */
#include "cli/CommandLine.h"
#include "support/CaseNames.h"
#include "unit/cli/ParseWords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

using namespace ctl;

namespace {

// One line that must be refused. The words leave out the program's name, which Parse adds.
struct BadLine {
    std::vector<std::string> args;
    // Looked for anywhere in the message, so a row pins only the words that matter. It has to hold
    // something, as a search for an empty text succeeds in every message.
    const char* errorPart;
};

// gtest finds this by the type of its argument, so it has to stay in the namespace of BadLine.
// Without it a failing row would be shown as raw bytes.
void PrintTo(const BadLine& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.args) << " says " << ::testing::PrintToString(c.errorPart);
}

// Named by the line; most give the same port first, which the name leaves out.
std::string BadLineName(const ::testing::TestParamInfo<BadLine>& info)
{
    const std::vector<std::string>& args = info.param.args;
    // The size is tested first, as args[0] and args[1] may not exist. The row that holds only the
    // port leaves no words at all, so CommandWords is also called with an empty list. A row with
    // another port, or with an option before --port, keeps all its words.
    if (args.size() >= 2 && args[0] == "--port" && args[1] == "/dev/x")
        return casenames::CommandWords(std::vector<std::string>(args.begin() + 2, args.end()));
    return casenames::CommandWords(args);
}

// Holds nothing of its own; TEST_P needs a fixture type to attach the rows to. Each instantiation
// below has its own prefix, which keeps the full test names apart.
class RejectedCommandLines : public ::testing::TestWithParam<BadLine> {};

// Everything is checked before the port is opened: a bad line sends nothing.
TEST_P(RejectedCommandLines, SayWhy)
{
    CommandLine cmd;
    std::string error;
    EXPECT_FALSE(Parse(GetParam().args, cmd, error));
    // The part may stand anywhere in the message; on a mismatch the whole message is printed.
    EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
}

// Many rows sit just past a limit: register 165 follows 164, which is accepted further down, and
// the values -32769 and 0x10000 (65536) are one outside -32768 to 65535. 0165 must be refused as
// decimal 165; read as octal it would be 117 and pass as an address. The duplicate rows compare
// numbers and not spelling: 0x40 is 64, and 010 is 10.
INSTANTIATE_TEST_SUITE_P(
    Lines, RejectedCommandLines,
    ::testing::Values(BadLine{{"read", "1"}, "--port is required"}, BadLine{{"--port", "/dev/x"}, "no command"},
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
                      BadLine{{"--speed", "1", "sweep"}, "unknown option"},
                      BadLine{{"--port", "/dev/x", "save"}, "save needs one FILE"},
                      BadLine{{"--port", "/dev/x", "save", "a.json", "b.json"}, "save needs one FILE"},
                      BadLine{{"--port", "/dev/x", "diff", "a.json", "--all"}, "--all does not go with diff"},
                      BadLine{{"--port", "/dev/x", "restore", "a.json", "--force"}, "--force does not go with restore"},
                      BadLine{{"--port", "/dev/x", "monitor", "Real Vel", "--json"}, "--json does not go with monitor"},
                      BadLine{{"--port", "/dev/x", "save", "a.json", "--dry-run"}, "--dry-run does not go with save"},
                      BadLine{{"--port", "/dev/x", "restore", "a.json", "--yes"}, "unknown option --yes"},
                      BadLine{{"--port", "/dev/x", "monitor"}, "at least one SIGNAL"},
                      BadLine{{"--port", "/dev/x", "monitor", "None"}, "unknown signal 'None'"},
                      BadLine{{"--port", "/dev/x", "monitor", "Real Speed"}, "unknown signal 'Real Speed'"},
                      BadLine{{"--port", "/dev/x", "monitor", "Real Vel", "--period", "0"}, "bad period '0'"},
                      BadLine{{"--port", "/dev/x", "monitor", "Real Vel", "--period"}, "bad period ''"},
                      BadLine{{"--port", "/dev/x", "monitor", "Real Vel", "--duration", "-1"}, "bad duration"},
                      BadLine{{"--port", "/dev/x", "monitor", "Real Vel", "--duration", "2s"}, "bad duration"},
                      BadLine{{"--port", "/dev/x", "monitor", "Real Vel", "--duration", "nan"}, "bad duration"},
                      // Numbers: decimal or 0x hex, nothing else, nothing around them.
                      BadLine{{"--port", "/dev/x", "read", "0x"}, "bad address '0x'"},
                      BadLine{{"--port", "/dev/x", "read", "0x0x10"}, "bad address"},
                      BadLine{{"--port", "/dev/x", "read", " 64"}, "bad address"},
                      BadLine{{"--port", "/dev/x", "read", "64 "}, "bad address"},
                      BadLine{{"--port", "/dev/x", "read", "0b101"}, "bad address"},
                      BadLine{{"--port", "/dev/x", "read", "0xA5"}, "bad address '0xA5'"},
                      BadLine{{"--port", "/dev/x", "read", "0165"}, "bad address '0165'"},
                      BadLine{{"--port", "/dev/x", "write", "64=1e3"}, "bad value"},
                      BadLine{{"--port", "/dev/x", "write", "64=0x10000"}, "bad value"},
                      BadLine{{"--port", "/dev/x", "write", "64=--5"}, "bad value"},
                      BadLine{{"--port", "/dev/x", "monitor", "Real Vel", "--period", "0x"}, "bad period"},
                      // A register twice in one write: neither is sent.
                      BadLine{{"--port", "/dev/x", "write", "64=1", "64=2"},
                              "register 64 is given twice ('64=1' and '64=2')"},
                      BadLine{{"--port", "/dev/x", "write", "64=1", "0x40=2"}, "register 64 is given twice"},
                      BadLine{{"--port", "/dev/x", "write", "010=1", "10=2"}, "register 10 is given twice"}),
    BadLineName);

// A spelling of a number and what it must mean wherever the command line takes a number.
struct NumberCase {
    const char* text;
    int value;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text) << " is " << c.value;
}

// One row is tried in up to four places: as a value to write, an address to read, an address to
// write and a monitor period. The value decides which of them apply.
class DecimalOrHex : public ::testing::TestWithParam<NumberCase> {};

// A leading zero is decimal, as a user reading a register table means it.
TEST_P(DecimalOrHex, InAddressesValuesAndOptions)
{
    // Made a std::string because "64=" + text would not compile with two character pointers.
    const std::string text = GetParam().text;
    CommandLine w;
    std::string error;
    // Done for every row, so a row's value has to fit a register, from -32768 to 65535.
    ASSERT_TRUE(Parse({"--port", "p", "write", "64=" + text}, w, error)) << error;
    EXPECT_EQ(w.writes, (std::vector<std::pair<int, int>>{{64, GetParam().value}}));
    // Negative numbers, 300 and 65535 are no register addresses and stop at the check above. A new
    // row meaning 128 would fail in here, because a write to that register is refused.
    if (GetParam().value >= 0 && GetParam().value <= kRegLast) {
        CommandLine r;
        ASSERT_TRUE(Parse({"--port", "p", "read", text}, r, error)) << error;
        EXPECT_EQ(r.addresses, std::vector<int>{GetParam().value});
        CommandLine a;
        ASSERT_TRUE(Parse({"--port", "p", "write", text + "=1"}, a, error)) << error;
        // The first element exists only because the ASSERT above leaves the test when the line is
        // refused.
        EXPECT_EQ(a.writes[0].first, GetParam().value);
    }
    // 0 is a valid address but not a valid period, so the range starts at 1 here.
    if (GetParam().value >= 1 && GetParam().value <= kMaxMonitorPeriodMs) {
        CommandLine m;
        ASSERT_TRUE(Parse({"--port", "p", "monitor", "Real Vel", "--period", text}, m, error)) << error;
        EXPECT_EQ(m.periodMs, GetParam().value);
    }
}

// 010 would be 8 if read as octal, and 08 would be no octal number at all; they must give 10 and
// 8. The prefix and the hex digits may be in either case: 0X4a is 4 * 16 + 10 = 74. A sign may
// stand before both forms, so -0x10 is -16.
INSTANTIATE_TEST_SUITE_P(Numbers, DecimalOrHex,
                         ::testing::Values(NumberCase{"010", 10}, NumberCase{"0300", 300}, NumberCase{"08", 8},
                                           NumberCase{"0", 0}, NumberCase{"000", 0}, NumberCase{"0x40", 64},
                                           NumberCase{"0X4a", 74}, NumberCase{"0xFFFF", 65535}, NumberCase{"-010", -10},
                                           NumberCase{"-0x10", -16}, NumberCase{"+7", 7}, NumberCase{"-32768", -32768}),
                         [](const ::testing::TestParamInfo<NumberCase>& info) {
                             // gtest accepts only letters, digits and underscores in a name and
                             // refuses duplicates, so Identifier has to keep spellings such as 010
                             // and -010 apart.
                             return "Text_" + casenames::Identifier(info.param.text);
                         });

TEST(CommandLine, ReadsWritesAndOptions)
{
    CommandLine cmd;
    std::string error;
    ASSERT_TRUE(Parse({"--port", "/dev/ttyUSB0", "--baud", "115200", "read", "64", "0x41", "164"}, cmd, error));
    EXPECT_EQ(cmd.port, "/dev/ttyUSB0");
    EXPECT_EQ(cmd.baud, 115200);
    EXPECT_EQ(cmd.verb, Verb::Read);
    // Decimal and hex may be mixed in one command; 0x41 is 65.
    EXPECT_EQ(cmd.addresses, (std::vector<int>{64, 65, 164}));

    CommandLine w;
    ASSERT_TRUE(Parse({"--port", "p", "write", "64=-5", "10=65535"}, w, error));
    // No --baud was given, so this is the built-in default.
    EXPECT_EQ(w.baud, 57600);
    // The writes keep the order of the line, 64 before 10, and are not sorted. -5 stays negative
    // at this stage and does not become 65531.
    EXPECT_EQ(w.writes, (std::vector<std::pair<int, int>>{{64, -5}, {10, 65535}}));
}

TEST(CommandLine, FileCommandsTakeTheirOptionsAfterTheCommand)
{
    CommandLine save;
    std::string error;
    // One option stands before the file name and one after it, and the file must be found between
    // them.
    ASSERT_TRUE(Parse({"--port", "p", "save", "--force", "drive.json", "--all"}, save, error)) << error;
    EXPECT_EQ(save.verb, Verb::Save);
    EXPECT_EQ(save.file, "drive.json");
    EXPECT_TRUE(save.all);
    EXPECT_TRUE(save.force);

    CommandLine diff;
    ASSERT_TRUE(Parse({"--port", "p", "diff", "drive.json", "--json"}, diff, error)) << error;
    EXPECT_EQ(diff.verb, Verb::Diff);
    EXPECT_TRUE(diff.json);
    // An option that was not given stays off, even when another one of the same command is on.
    EXPECT_FALSE(diff.all);

    CommandLine restore;
    ASSERT_TRUE(Parse({"--port", "p", "restore", "drive.json", "--dry-run"}, restore, error)) << error;
    EXPECT_EQ(restore.verb, Verb::Restore);
    EXPECT_TRUE(restore.dryRun);

    CommandLine sweep;
    ASSERT_TRUE(Parse({"--port", "p", "sweep", "--json"}, sweep, error)) << error;
    EXPECT_TRUE(sweep.json);
}

TEST(CommandLine, MonitorTakesSignalsByTheirDisplayNames)
{
    CommandLine m;
    std::string error;
    // The options stand among the signals on purpose: 50 must go to --period and 2.5 to
    // --duration, while TestData2 between them is still a signal. real-vel must find the same
    // signal as Real Vel.
    ASSERT_TRUE(
        Parse({"--port", "p", "monitor", "Pos Cmd", "real-vel", "--period", "50", "TestData2", "--duration", "2.5"}, m,
              error))
        << error;
    EXPECT_EQ(m.verb, Verb::Monitor);
    EXPECT_EQ(m.signals,
              (std::vector<MonitorSignal>{MonitorSignal::PosCmd, MonitorSignal::RealVel, MonitorSignal::TestData2}));
    EXPECT_EQ(m.periodMs, 50);
    // The duration is given in seconds and kept in milliseconds: 2.5 * 1000 = 2500.
    EXPECT_EQ(m.durationMs, 2500);

    CommandLine d;
    ASSERT_TRUE(Parse({"--port", "p", "monitor", "Pos Error"}, d, error));
    EXPECT_EQ(d.periodMs, kDefaultMonitorPeriodMs);
    EXPECT_EQ(d.durationMs, 0);  // until Ctrl-C

    // Each name in the table must lead back to the signal of its own entry. The entry for None
    // must give None, which the row "monitor None" above shows to be refused as a signal.
    for (const SignalInfo& info : kSignals)
        EXPECT_EQ(SignalByName(info.name), info.signal == MonitorSignal::None ? MonitorSignal::None : info.signal)
            << info.name;
}

}  // namespace

namespace {

// A line that must be accepted, with the settings it must lead to. The port is no field, because
// all rows name the same one.
struct FormCase {
    std::vector<std::string> args;
    Verb verb;
    int slave;
    int baud;
    int timeoutMs;
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.args) << " verb " << static_cast<int>(c.verb) << ", slave " << c.slave
        << ", baud " << c.baud << ", time-out " << c.timeoutMs << " ms";
}

// The rows differ in where the common options stand and how their values are attached; the fields
// compared are the same for all.
class CommandLineForms : public ::testing::TestWithParam<FormCase> {};

// The common options before or after the command, as --opt VALUE or --opt=VALUE.
TEST_P(CommandLineForms, MeanTheSameWherePlaced)
{
    CommandLine cmd;
    std::string error;
    ASSERT_TRUE(Parse(GetParam().args, cmd, error)) << error;
    EXPECT_EQ(cmd.port, "/dev/ttyUSB1");
    EXPECT_EQ(cmd.verb, GetParam().verb);
    EXPECT_EQ(cmd.slave, GetParam().slave);
    EXPECT_EQ(cmd.baud, GetParam().baud);
    EXPECT_EQ(cmd.timeoutMs, GetParam().timeoutMs);
}

// Rows without an option show its default: slave 1, 57600 baud and a time-out of 100 ms. 0x10
// shows that --slave takes hex as well, and 247 is the highest slave address, as 248 is refused
// below. For scan a baud of 0 stands for every rate.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineForms,
    ::testing::Values(
        FormCase{{"read", "64", "--port", "/dev/ttyUSB1"}, Verb::Read, 1, 57600, 100},
        FormCase{{"--port=/dev/ttyUSB1", "read", "64"}, Verb::Read, 1, 57600, 100},
        FormCase{{"--slave", "5", "read", "--port=/dev/ttyUSB1", "64"}, Verb::Read, 5, 57600, 100},
        FormCase{{"read", "64", "--slave=0x10", "--baud=9600", "--port", "/dev/ttyUSB1"}, Verb::Read, 16, 9600, 100},
        FormCase{{"--port", "/dev/ttyUSB1", "write", "64=1", "--timeout=300", "--slave", "247"},
                 Verb::Write,
                 247,
                 57600,
                 300},
        // scan: every rate unless --baud, a short time-out unless --timeout
        FormCase{{"--port", "/dev/ttyUSB1", "scan"}, Verb::Scan, 1, 0, kDefaultScanTimeoutMs},
        FormCase{{"scan", "--baud", "38400", "--port", "/dev/ttyUSB1", "--timeout", "20"}, Verb::Scan, 1, 38400, 20}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return casenames::CommandWords(info.param.args); });

// The range can be given in three ways, and all end in firstSlave and lastSlave. A single address,
// from --slave or from --slaves, sets both to the same number.
TEST(CommandLine, ScanTriesTheAddressRangeOrTheSlaveAlone)
{
    CommandLine range;
    std::string error;
    ASSERT_TRUE(Parse({"--port", "p", "scan", "--slaves=3-9"}, range, error)) << error;
    EXPECT_EQ(range.firstSlave, 3);
    EXPECT_EQ(range.lastSlave, 9);
    CommandLine one;
    ASSERT_TRUE(Parse({"--port", "p", "--slave", "12", "scan"}, one, error)) << error;
    EXPECT_EQ(one.firstSlave, 12);
    EXPECT_EQ(one.lastSlave, 12);
    CommandLine single;
    ASSERT_TRUE(Parse({"--port", "p", "scan", "--slaves", "7"}, single, error)) << error;
    EXPECT_EQ(single.firstSlave, 7);
    EXPECT_EQ(single.lastSlave, 7);
}

TEST(CommandLine, MonitorOutputHelpAndVersion)
{
    CommandLine m;
    std::string error;
    ASSERT_TRUE(Parse({"--port", "p", "monitor", "Real Vel", "--output=run.csv", "--force"}, m, error)) << error;
    EXPECT_EQ(m.output, "run.csv");
    EXPECT_TRUE(m.force);

    CommandLine help;
    ASSERT_TRUE(Parse({"read", "--help"}, help, error)) << error;  // no --port needed for help
    EXPECT_TRUE(help.help);
    // The help is that of the command before --help: it names read and must not offer --dry-run,
    // which read does not have.
    EXPECT_NE(help.helpText.find("ardelctl read"), std::string::npos) << help.helpText;
    EXPECT_EQ(help.helpText.find("--dry-run"), std::string::npos) << help.helpText;

    CommandLine version;
    ASSERT_TRUE(Parse({"--version"}, version, error)) << error;
    EXPECT_TRUE(version.version);
    // rfind with position 0 can match only at the very start, so this tests that the text begins
    // with the program's name.
    EXPECT_EQ(VersionText().rfind("ardelctl ", 0), 0u);
}

// 0 and 248 are the neighbours of the accepted slave addresses 1 to 247. --json is refused before
// the command, unlike --port or --slave, which may stand on either side. An option written with =
// is named in the message without its value, as in --period=5.
INSTANTIATE_TEST_SUITE_P(
    NewOptions, RejectedCommandLines,
    ::testing::Values(BadLine{{"--port", "/dev/x", "--slave", "0", "read", "1"}, "bad slave address '0'"},
                      BadLine{{"--port", "/dev/x", "--slave=248", "read", "1"}, "bad slave address '248'"},
                      BadLine{{"--port", "/dev/x", "scan", "--slaves", "9-3"}, "bad address range '9-3'"},
                      BadLine{{"--port", "/dev/x", "scan", "--slaves", "0-3"}, "bad address range"},
                      BadLine{{"--port", "/dev/x", "scan", "1"}, "scan takes no arguments"},
                      BadLine{{"--port", "/dev/x", "read", "1", "--output", "f"}, "--output does not go with read"},
                      BadLine{{"--port", "/dev/x", "read", "1", "--slaves=1-3"}, "--slaves does not go with read"},
                      BadLine{{"--json", "--port", "/dev/x", "read", "1"}, "--json goes after the command"},
                      BadLine{{"--port", "/dev/x", "read", "1", "--period=5"}, "--period does not go with read"}),
    BadLineName);

}  // namespace

namespace {

// The environment's defaults, each set for one test and removed after it.
class EnvironmentDefaults : public ::testing::Test {
protected:
    // Runs also when an ASSERT has left the test early. A variable left behind would reach later
    // tests in the same process: the row that expects "--port is required" would find a port, and
    // the expected default rates would be wrong.
    void TearDown() override
    {
        for (const char* name : {kPortVariable, kBaudVariable, kSlaveVariable})
            ::unsetenv(name);
    }
};

TEST_F(EnvironmentDefaults, StandInForOptionsNotGiven)
{
    ::setenv(kPortVariable, "/dev/ttyUSB3", 1);
    ::setenv(kBaudVariable, "9600", 1);
    ::setenv(kSlaveVariable, "0x10", 1);
    CommandLine cmd;
    std::string error;
    ASSERT_TRUE(Parse({"read", "64"}, cmd, error)) << error;
    EXPECT_EQ(cmd.port, "/dev/ttyUSB3");
    EXPECT_EQ(cmd.baud, 9600);
    EXPECT_EQ(cmd.slave, 16);
    // The same variables are still set here, so this shows that an option on the line wins over
    // the environment.
    CommandLine given;
    ASSERT_TRUE(Parse({"read", "64", "--port", "/dev/ttyS0", "--baud", "115200", "--slave", "2"}, given, error))
        << error;
    EXPECT_EQ(given.port, "/dev/ttyS0");
    EXPECT_EQ(given.baud, 115200);
    EXPECT_EQ(given.slave, 2);
    // scan takes the port from the environment but neither the rate nor the slave: with 9600 and
    // 0x10 set, it still tries every rate and starts at address 1.
    CommandLine scan;
    ASSERT_TRUE(Parse({"scan"}, scan, error)) << error;
    EXPECT_EQ(scan.baud, 0) << "every rate";
    EXPECT_EQ(scan.firstSlave, 1);
    ::setenv(kBaudVariable, "", 1);  // empty: no default
    CommandLine empty;
    ASSERT_TRUE(Parse({"read", "64"}, empty, error)) << error;
    EXPECT_EQ(empty.baud, kDefaultBaud);
}

// The port is set so that a missing one cannot be the reason for the refusal. Each bad variable is
// removed at the end of its round; otherwise the bad rate would still be there when the slave
// address is tested.
TEST_F(EnvironmentDefaults, ABadValueNamesItsVariable)
{
    ::setenv(kPortVariable, "/dev/ttyUSB3", 1);
    for (auto [name, value, says] : {std::tuple{kBaudVariable, "12", "ARDEL_BAUD: bad baud rate '12'"},
                                     std::tuple{kSlaveVariable, "248", "ARDEL_SLAVE: bad slave address '248'"}}) {
        ::setenv(name, value, 1);
        CommandLine cmd;
        std::string error;
        EXPECT_FALSE(Parse({"read", "64"}, cmd, error)) << name;
        EXPECT_NE(error.find(says), std::string::npos) << error;
        ::unsetenv(name);
    }
}

TEST(CommandLine, ReadRangesAndDoubleDash)
{
    CommandLine cmd;
    std::string error;
    // A range is written out in place: 64-66 gives 64, 65 and 66, and 0x48-0x48 gives just 72. The
    // word after -- is added in its turn.
    ASSERT_TRUE(Parse({"--port", "p", "read", "64-66", "0x48-0x48", "--", "1"}, cmd, error)) << error;
    EXPECT_EQ(cmd.addresses, (std::vector<int>{64, 65, 66, 72, 1}));
    CommandLine w;
    ASSERT_TRUE(Parse({"--port", "p", "write", "--", "64=-5"}, w, error)) << error;
    EXPECT_EQ(w.writes, (std::vector<std::pair<int, int>>{{64, -5}}));
    // A lone - is a file name here and not an option.
    CommandLine save;
    ASSERT_TRUE(Parse({"--port", "p", "save", "-"}, save, error)) << error;
    EXPECT_EQ(save.file, kStdioFile);
}

// A line as typed in the shell, still in one piece, so that its quotes are tested too.
struct ShellLine {
    const char* line;
    const char* errorPart;  // "" when accepted
};

void PrintTo(const ShellLine& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.line);
    if (*c.errorPart != '\0')
        *os << " says " << ::testing::PrintToString(c.errorPart);
}

// Each row goes through both steps the shell needs, first the splitting and then the parsing.
class ShellCommands : public ::testing::TestWithParam<ShellLine> {};

TEST_P(ShellCommands, TakeACommandWithoutTheLinksOptions)
{
    // The rate and the slave differ from the defaults 57600 and 1, so finding them in cmd proves
    // that they came from the shell's own command line.
    CommandLine shell;
    shell.port = "/dev/ttyUSB1";
    shell.baud = 9600;
    shell.slave = 7;
    std::vector<std::string> words;
    CommandLine cmd;
    std::string error;
    const bool split = SplitCommandWords(GetParam().line, words);
    // The words are parsed only when the line could be split.
    const bool ok = split && ParseShellCommand(words, shell, cmd, error);
    // SplitCommandWords returns only true or false, so the test fills in the text itself. The row
    // with the open quote therefore checks the failed split, not a message of the parser.
    if (!split)
        error = "a quote is not closed";
    if (*GetParam().errorPart == '\0') {
        ASSERT_TRUE(ok) << GetParam().line << ": " << error;
        EXPECT_EQ(cmd.port, "/dev/ttyUSB1");
        EXPECT_EQ(cmd.baud, 9600);
        EXPECT_EQ(cmd.slave, 7);
        // No accepted row asks for --json, so ParseShellCommand has to turn it on itself.
        EXPECT_TRUE(cmd.json);
    } else {
        EXPECT_FALSE(ok) << GetParam().line;
        EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
    }
}

// The quotes in 'a b.json' keep the file name one word; diff would otherwise get two. Options of
// the link are refused on either side of the command.
INSTANTIATE_TEST_SUITE_P(
    Lines, ShellCommands,
    ::testing::Values(ShellLine{"read 64-70", ""}, ShellLine{"write 64=-5 65=3", ""}, ShellLine{"sweep", ""},
                      ShellLine{"diff 'a b.json'", ""}, ShellLine{"read \"64", "a quote is not closed"},
                      ShellLine{"read 64 --port x", "--port goes on the shell's own command line"},
                      ShellLine{"--slave 3 read 64", "--slave goes on the shell's own command line"},
                      ShellLine{"monitor \"Real Vel\"", "monitor does not run in the shell"},
                      ShellLine{"shell", "shell does not run in the shell"},
                      ShellLine{"restore -", "- is the shell's own input"}, ShellLine{"read --help", "--help"}),
    [](const ::testing::TestParamInfo<ShellLine>& info) { return casenames::LineWords(info.param.line); });

// 160-170 starts at a valid register, so the end has to be checked as well. After -- the word
// --json is an address, and a bad one, instead of an option. An empty value (--port=) and a
// missing one (--timeout at the end) give different messages.
INSTANTIATE_TEST_SUITE_P(
    Scripting, RejectedCommandLines,
    ::testing::Values(BadLine{{"--port", "/dev/x", "read", "70-64"}, "bad range '70-64': 70 is above 64"},
                      BadLine{{"--port", "/dev/x", "read", "160-170"}, "no register 170"},
                      BadLine{{"--port", "/dev/x", "read", "6-x"}, "bad range '6-x'"},
                      BadLine{{"--port", "/dev/x", "read", "--", "--json"}, "bad address '--json'"},
                      BadLine{{"--port=", "read", "1"}, "--port: empty"},
                      BadLine{{"--port", "a", "--port", "b", "read", "1"}, "--port is given twice"},
                      BadLine{{"--port", "a", "read", "1", "--timeout"}, "--timeout needs a value"},
                      BadLine{{"--port", "a", "save", "-", "--force"}, "--force does not go with -"}),
    BadLineName);

}  // namespace
