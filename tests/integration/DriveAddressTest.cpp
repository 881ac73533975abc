// A drive at another address or baud rate than the defaults: reached with
// --slave, found with scan.
#include "support/CommandRun.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Ctl(const std::string& args)
{
    return std::string(ARDELCTL_PATH) + " " + args;
}

TEST(DriveAddress, SlaveFiveIsReachedWithSlaveFiveOnly)
{
    SimProcess sim("--slave 5 --set 64=555");
    ASSERT_FALSE(sim.Path().empty());
    CommandRun five = RunCommand(Ctl("--port " + sim.Path() + " --slave 5 read 64"));
    EXPECT_EQ(five.status, 0) << five.out;
    EXPECT_EQ(five.out, "64 555\n");
    CommandRun written = RunCommand(Ctl("--slave=5 --port " + sim.Path() + " write 65=-7"));
    EXPECT_EQ(written.status, 0) << written.out;
    EXPECT_NE(written.out.find("65 -7 held"), std::string::npos) << written.out;

    // The default address finds nobody there.
    CommandRun one = RunCommand(Ctl("--port " + sim.Path() + " --timeout 20 read 64"));
    EXPECT_EQ(one.status, 1) << one.out;
    EXPECT_NE(one.out.find("no answer"), std::string::npos) << one.out;
}

// A second drive answers every request, from address 1 or from ours: from 1
// it is not taken (the value is the drive's at 5, the link stays up); from
// ours it shows as a second answer, so its answers do reach the line.
TEST(DriveAddress, AnswersFromAddressOneAreNotTaken)
{
    SimProcess otherAddress("--slave 5 --set 64=555 --second-drive 0 --second-drive-at 1");
    CommandRun read = RunCommand(Ctl("--port " + otherAddress.Path() + " --slave 5 read 64 64 65 66"));
    EXPECT_EQ(read.status, 0) << read.out;
    EXPECT_EQ(read.out.substr(0, 7), "64 555\n") << read.out;
    CommandRun atOne = RunCommand(Ctl("--port " + otherAddress.Path() + " --timeout 20 read 64"));
    EXPECT_EQ(atOne.status, 1) << atOne.out;  // the one at 1 answers only beside the other

    SimProcess sameAddress("--slave 5 --set 64=555 --second-drive 0");
    CommandRun doubled = RunCommand(Ctl("--port " + sameAddress.Path() + " --slave 5 read 64 65 66"));
    EXPECT_EQ(doubled.status, 1) << doubled.out;
    EXPECT_NE(doubled.out.find("more than one answer"), std::string::npos) << doubled.out;
}

TEST(DriveAddress, BadSlaveAddressesAreRefusedBeforeThePortOpens)
{
    for (const char* bad : {"0", "248", "x", "-1", "0x100"}) {
        CommandRun r = RunCommand(Ctl(std::string("--port /dev/no-such-port --slave=") + bad + " read 64"));
        EXPECT_EQ(r.status, 2) << bad << "\n" << r.out;
        EXPECT_NE(r.out.find("slave address"), std::string::npos) << r.out;
    }
}

TEST(DriveAddress, ScanFindsTheDriveAtItsRateAndAddressAndPrintsNothingElse)
{
    SimProcess sim("--slave 7 --baud 38400");
    CommandRun scan = RunCommand(Ctl("--port " + sim.Path() + " scan --slaves 1-10"));
    EXPECT_EQ(scan.status, 0) << scan.out;
    EXPECT_EQ(scan.out, "--baud 38400 --slave 7\n");  // standard error folded in: silent too

    // What it printed reaches the drive.
    CommandRun read = RunCommand(Ctl("--port " + sim.Path() + " --baud 38400 --slave 7 read 64"));
    EXPECT_EQ(read.status, 0) << read.out;

    // Only --slave (default 1) without --slaves: nobody there.
    CommandRun none = RunCommand(Ctl("--port " + sim.Path() + " scan"));
    EXPECT_EQ(none.status, 1) << none.out;
    EXPECT_NE(none.out.find("no drive answered"), std::string::npos) << none.out;
    EXPECT_EQ(none.out.find("--baud"), std::string::npos) << none.out;

    CommandRun one = RunCommand(Ctl("--port " + sim.Path() + " --slave 7 scan --baud 38400"));
    EXPECT_EQ(one.status, 0) << one.out;
    EXPECT_EQ(one.out, "--baud 38400 --slave 7\n");
}

// The line's format beside its rate: a drive set to two stop bits answers
// only a line set so, scan finds it in the format it was asked for, and a
// bad format is refused before the port opens.
TEST(DriveAddress, TheLineFormatIsSetAndScanFindsIt)
{
    SimProcess sim("--stop-bits 2");
    CommandRun wrong = RunCommand(Ctl("--port " + sim.Path() + " --timeout 20 read 64"));
    EXPECT_EQ(wrong.status, 1) << wrong.out;
    CommandRun right = RunCommand(Ctl("--port " + sim.Path() + " read 64 --stop-bits 2"));
    EXPECT_EQ(right.status, 0) << right.out;
    CommandRun scan = RunCommand(Ctl("--port " + sim.Path() + " scan --baud 57600 --stop-bits 2"));
    EXPECT_EQ(scan.status, 0) << scan.out;
    EXPECT_EQ(scan.out, "--baud 57600 --slave 1 --parity none --stop-bits 2\n");
    CommandRun json = RunCommand(Ctl("--port " + sim.Path() + " scan --baud 57600 --stop-bits 2 --json"));
    EXPECT_NE(json.out.find("\"format\": \"8N2\""), std::string::npos) << json.out;

    // 8N1 first, then 8E1; a drive found in the first is not asked in the second.
    SimProcess plain;
    CommandRun both = RunCommand(Ctl("--port " + plain.Path() + " scan --baud 57600 --json"));
    EXPECT_EQ(both.status, 0) << both.out;
    EXPECT_NE(both.out.find("\"tries\": 1,"), std::string::npos) << both.out;

    for (const char* bad : {"--parity mark", "--parity", "--stop-bits 3", "--stop-bits 1.5"}) {
        CommandRun r = RunCommand(Ctl(std::string("--port /dev/no-such-port read 64 ") + bad));
        EXPECT_EQ(r.status, 2) << bad << "\n" << r.out;
    }
    CommandRun parity = RunCommand(Ctl("--port /dev/no-such-port read 64 --parity mark"));
    EXPECT_NE(parity.out.find("bad parity 'mark' (none, even or odd)"), std::string::npos) << parity.out;
}

TEST(DriveAddress, ScanOfASilentLineOrAMissingPort)
{
    SimProcess silent("--silent");
    CommandRun none = RunCommand(Ctl("--port " + silent.Path() + " scan --slaves 1-3"));
    EXPECT_EQ(none.status, 1) << none.out;
    EXPECT_NE(none.out.find("36 tries"), std::string::npos) << none.out;  // 3 addresses, 6 rates, 8N1 and 8E1

    CommandRun missing = RunCommand(Ctl("--port /dev/no-such-port scan"));
    EXPECT_EQ(missing.status, 3) << missing.out;
    for (const char* bad : {"0-3", "3-1", "1-248", "a-b", "1-"}) {
        CommandRun r = RunCommand(Ctl(std::string("--port /dev/no-such-port scan --slaves ") + bad));
        EXPECT_EQ(r.status, 2) << bad << "\n" << r.out;
        EXPECT_NE(r.out.find("bad address range"), std::string::npos) << r.out;
    }
}

}  // namespace
