/*
 * Command lines for the simulator are parsed from lists of strings, and the resulting options, or
 * the refusal and its message, are checked. ParseSimOptions fills a SimOptions and an error text
 * and returns whether it accepted the line. SimUsage is searched for option and fault names, so
 * the help text is held to the same vocabulary as the parser.
 */
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(SimOptions, TakesEveryOption)
{
    SimOptions o;
    std::string error;
    // An option and its value are separate strings. Flags such as --pace stand directly before
    // another option, which shows that they do not swallow the next argument. Decimal and 0x
    // notation are both used, and --set and --fault are repeated to show that they accumulate.
    ASSERT_TRUE(ParseSimOptions({"--device",       "/dev/ttyUSB0",
                                 "--baud",         "56000",
                                 "--pace",         "--silent",
                                 "--drop",         "2",
                                 "--corrupt",      "3",
                                 "--exception",    "4",
                                 "--stray",        "5",
                                 "--stray-after",  "6",
                                 "--stray-byte",   "0xFF",
                                 "--delay",        "60",
                                 "--echo",         "--motor-off",
                                 "--hangup-after", "700",
                                 "--set",          "64=1000",
                                 "--set",          "49=-5",
                                 "--set",          "129=0xFFFF",
                                 "--fault",        "over-current",
                                 "--fault",        "encoder-error"},
                                o, error))
        << error;
    EXPECT_EQ(o.device, "/dev/ttyUSB0");
    EXPECT_EQ(o.baud, 56000);
    EXPECT_TRUE(o.pace && o.silent && o.echo && o.motorOff);
    EXPECT_EQ(o.drop, 2);
    EXPECT_EQ(o.corrupt, 3);
    EXPECT_EQ(o.exception, 4);
    EXPECT_EQ(o.stray, 5);
    EXPECT_EQ(o.strayAfter, 6);
    EXPECT_EQ(o.strayByte, 0xFF);
    EXPECT_EQ(o.delayMs, 60);
    EXPECT_EQ(o.hangUpAfterMs, 700);
    // Pairs keep the order of the command line. 0xFFFF stays 65535 here and is not turned into -1,
    // while -5 is kept as a negative number.
    std::vector<std::pair<int, int>> sets{{64, 1000}, {49, -5}, {129, 0xFFFF}};
    EXPECT_EQ(o.sets, sets);
    // Repeated faults are combined bit by bit: 0x02 and 0x80 give 0x82.
    EXPECT_EQ(o.faultBits, kRunStatusOverCurrent | kRunStatusEncoderError);
}

TEST(SimOptions, EachFaultNameSetsItsStatusBit)
{
    // The bits are written as numbers, not as the named constants, so a changed constant would
    // make this test fail.
    const std::pair<const char*, int> faults[] = {
        {"over-current", 0x02}, {"over-voltage", 0x04}, {"under-voltage", 0x08}, {"over-load", 0x10},
        {"over-temp", 0x20},    {"pos-error", 0x40},    {"encoder-error", 0x80}};
    for (auto [name, bit] : faults) {
        SimOptions o;
        std::string error;
        ASSERT_TRUE(ParseSimOptions({"--fault", name}, o, error)) << name << ": " << error;
        EXPECT_EQ(o.faultBits, bit) << name;
        EXPECT_NE(SimUsage("ardel-drive-sim").find(name), std::string::npos) << name;
    }
}

TEST(SimOptions, DefaultsWithoutOptions)
{
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions({}, o, error));
    EXPECT_TRUE(o.device.empty());
    EXPECT_EQ(o.baud, 57600);
    EXPECT_FALSE(o.pace || o.silent || o.echo || o.motorOff || o.help);
    // The default of -1 can be told apart from a hang-up after 0 ms.
    EXPECT_EQ(o.hangUpAfterMs, -1);
    EXPECT_EQ(o.faultBits, 0);
}

TEST(SimOptions, RejectsBadCommandLinesWithAReason)
{
    // Covers unknown options, missing or empty values, malformed numbers and values out of range.
    // "2x" must fail as a whole, so parsing may not stop at the first non-digit. 165 is one past
    // the last register, and 70000 does not fit in 16 bits. "1200" is a proper number but not an
    // accepted rate.
    const std::vector<std::vector<std::string>> bad = {{"--bogus"},
                                                       {"--baud"},
                                                       {"--baud", "1200"},
                                                       {"--baud", "fast"},
                                                       {"--drop", "-1"},
                                                       {"--drop", "2x"},
                                                       {"--delay"},
                                                       {"--set", "64"},
                                                       {"--set", "165=1"},
                                                       {"--set", "-1=1"},
                                                       {"--set", "64=70000"},
                                                       {"--set", "=5"},
                                                       {"--fault"},
                                                       {"--fault", "overcurrent"},
                                                       {"--device", ""},
                                                       {"--hangup-after", ""},
                                                       {"extra"}};
    for (const auto& args : bad) {
        SimOptions o;
        std::string error;
        // The first word labels the failure, so an entry in the list must not be empty.
        EXPECT_FALSE(ParseSimOptions(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

// Looks for the option names alone, so the wording and layout of the help can change freely. A new
// option is checked here once it is added to the list.
TEST(SimOptions, UsageNamesEveryOption)
{
    std::string usage = SimUsage("ardel-drive-sim");
    for (const char* opt : {"--device", "--baud", "--pace", "--silent", "--drop", "--corrupt", "--exception", "--stray",
                            "--delay", "--echo", "--hangup-after", "--set", "--fault", "--help"})
        EXPECT_NE(usage.find(opt), std::string::npos) << opt;
}

}  // namespace

namespace {

TEST(SimOptions, SlaveAddressesAndTheRateHeard)
{
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions({"--slave", "7", "--second-drive", "0", "--second-drive-at", "1"}, o, error)) << error;
    EXPECT_EQ(o.slave, 7);
    EXPECT_EQ(o.secondDriveAddress, 1);
    // The rate has a default, so this flag is what separates a rate that was asked for from one
    // that was merely assumed.
    EXPECT_FALSE(o.baudGiven);  // any rate heard on a pseudo-terminal
    ASSERT_TRUE(ParseSimOptions({"--baud", "38400"}, o, error)) << error;
    EXPECT_TRUE(o.baudGiven);
    // The same object is parsed into again, and the earlier 7 is gone: options left out return to
    // their defaults instead of carrying over.
    EXPECT_EQ(o.slave, 1);
    // 0 and 248 lie just outside the accepted range on either side; 0 is the broadcast address and
    // cannot belong to a slave. Text and an empty value must yield the same message naming the
    // range.
    for (const char* bad : {"0", "248", "x", ""}) {
        EXPECT_FALSE(ParseSimOptions({"--slave", bad}, o, error)) << bad;
        EXPECT_NE(error.find("1 to 247"), std::string::npos) << error;
    }
    EXPECT_NE(SimUsage("ardel-drive-sim").find("--slave"), std::string::npos);
}

}  // namespace
