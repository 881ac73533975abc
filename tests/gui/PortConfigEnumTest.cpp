// Serial port enumeration on a fake /sys/class/tty tree.
#include "link/SerialPortEnum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(SerialNameOrder, GroupsByPrefixThenNumber)
{
    const std::vector<std::string> sorted = {"ttyACM0", "ttyACM2", "ttyACM11", "ttyAMA0", "ttyS",    "ttyS0",
                                             "ttyS2",   "ttyS10",  "ttyS99",   "ttyS100", "ttyUSB0", "ttyUSB10"};
    for (size_t i = 0; i < sorted.size(); ++i) {
        for (size_t j = 0; j < sorted.size(); ++j) {
            SCOPED_TRACE(sorted[i] + " vs " + sorted[j]);
            EXPECT_EQ(SerialNameLess(sorted[i], sorted[j]), i < j);
        }
    }
    // Numbers longer than any integer type still order by value.
    EXPECT_TRUE(SerialNameLess("ttyX99999999999999999999", "ttyX100000000000000000000"));
    // Leading zeros: equal numbers still get a strict order, one way only.
    EXPECT_NE(SerialNameLess("ttyS01", "ttyS1"), SerialNameLess("ttyS1", "ttyS01"));
}

// A temporary tree shaped like /sys: class/tty/NAME, with a `device` link for
// hardware-backed entries and device/driver pointing at the driver's directory.
class FakeSysTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/ardel-sys-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        fs::create_directories(ClassDir());
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path ClassDir() const { return m_root / "class" / "tty"; }

    void AddVirtual(const std::string& name)
    {
        fs::create_directories(ClassDir() / name);
        std::ofstream(ClassDir() / name / "dev") << "4:1\n";
    }
    void AddHardware(const std::string& name, const std::string& driver)
    {
        const fs::path deviceDir = m_root / "devices" / ("dev-" + name);
        const fs::path driverDir = m_root / "bus" / "drivers" / driver;
        fs::create_directories(deviceDir);
        fs::create_directories(driverDir);
        if (!fs::exists(deviceDir / "driver"))
            fs::create_directory_symlink(driverDir, deviceDir / "driver");
        fs::create_directories(ClassDir() / name);
        fs::create_directory_symlink(deviceDir, ClassDir() / name / "device");
    }

    fs::path m_root;
};

TEST_F(FakeSysTree, ListsHardwareBackedPortsUsbFirstThenInNaturalOrder)
{
    AddVirtual("tty0");
    AddVirtual("tty12");
    AddVirtual("console");
    AddVirtual("ptmx");
    AddHardware("ttyUSB0", "ftdi_sio");
    AddHardware("ttyS10", "serial8250");
    AddHardware("ttyACM0", "cdc_acm");
    AddHardware("ttyS2", "serial8250");
    AddHardware("ttyS0", "serial8250");
    AddHardware("ttyS1", "serial8250");
    AddHardware("ttyAMA0", "uart-pl011");

    // Only ttyS2 and ttyS10 have a UART behind them.
    std::vector<std::string> probed;
    const std::set<std::string> present = {"/dev/ttyS2", "/dev/ttyS10"};
    auto probe = [&](const std::string& path) {
        probed.push_back(path);
        return present.count(path) != 0;
    };

    const std::vector<std::string> ports = EnumSystemSerialPorts(ClassDir().string(), probe);
    const std::vector<std::string> expected = {"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyAMA0", "/dev/ttyS2",
                                               "/dev/ttyS10"};
    EXPECT_EQ(ports, expected);
    // The probe is asked about serial8250 ports only.
    std::sort(probed.begin(), probed.end());
    EXPECT_EQ(probed, (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS10", "/dev/ttyS2"}));
}

TEST_F(FakeSysTree, EmptyOrMissingTreeListsNothing)
{
    auto never = [](const std::string&) { return true; };
    EXPECT_TRUE(EnumSystemSerialPorts(ClassDir().string(), never).empty());
    AddVirtual("tty1");
    EXPECT_TRUE(EnumSystemSerialPorts(ClassDir().string(), never).empty());
    EXPECT_TRUE(EnumSystemSerialPorts((m_root / "no-such-dir").string(), never).empty());
}

TEST(SerialProbe, DeviceWithoutANodeIsSkippedOneThatCannotBeAskedKept)
{
    EXPECT_FALSE(ProbeUartPresent("/nonexistent/ttyS0"));
    // A file that opens but is no serial device: TIOCGSERIAL fails, as it
    // would for a port the user may not open; the port is given the benefit.
    EXPECT_TRUE(ProbeUartPresent("/dev/null"));
}

}  // namespace
