/*
 * Checks the ports command from both ends: what PrintPorts writes for the devices found in a fake
 * sysfs tree, and which command lines are accepted for it.
 */
#include "cli/CommandLine.h"
#include "cli/PortsCommand.h"
#include "support/FakeSysfs.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The tree is a protected base, so the test bodies, which derive from this class, can use Root and
// AddTwoAdapters.
class PortsCommand : public ::testing::Test, protected fakesys::FakeSysfsTree {};

// Two USB adapters and an on-board UART: each on its own line, told apart by
// what the adapter says of itself, its stable name under it.
TEST_F(PortsCommand, ListsEachDeviceSoThatTwoAdaptersCanBeToldApart)
{
    AddTwoAdapters();
    // Stands in for the check of a real device and accepts only /dev/ttyS0, so the result does not
    // depend on the machine.
    const auto probe = [](const std::string& path) { return path == "/dev/ttyS0"; };
    std::ostringstream out, err;
    EXPECT_EQ(ctl::PrintPorts(ListSerialAdapters(Root(), probe), out, err), 0);
    EXPECT_EQ(out.str(),
              "/dev/ttyUSB0  FT232R USB UART (FTDI, serial A10KZQ5)\n"
              "    /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZQ5-if00-port0\n"
              "/dev/ttyACM0  USB Serial (QinHeng Electronics, USB port 1-3.4)\n"
              "    /dev/serial/by-id/usb-1a86_USB_Serial-if00\n"
              "/dev/ttyS0\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(PortsCommand, NoDeviceIsExitStatusOneWithAMessage)
{
    // Nothing was added to the tree, so the list is empty. The message must go to err and leave
    // out untouched.
    std::ostringstream out, err;
    EXPECT_EQ(ctl::PrintPorts(ListSerialAdapters(Root()), out, err), ctl::kExitDrive);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("no serial port found"), std::string::npos);
}

TEST(PortsCommandLine, NeedsNoPortAndTakesNoArguments)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // A port that is given anyway is accepted, but an extra word is not.
    const Case cases[] = {{{"ports"}, true}, {{"ports", "extra"}, false}, {{"--port", "/dev/ttyUSB0", "ports"}, true}};
    for (const Case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("ardelctl")};
        // The pointers lead into the strings of c, which outlive the call.
        for (const std::string& a : c.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        ctl::CommandLine cmd;
        std::string error;
        EXPECT_EQ(ctl::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cmd, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(cmd.verb, ctl::Verb::Ports);
        }
    }
}

}  // namespace
