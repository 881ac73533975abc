// Naming serial adapters from a fake sysfs and /dev tree: two USB adapters
// as the kernel lays them out (a usb-serial port under its interface, and a
// CDC ACM interface), their /dev/serial/by-id links, and devices that are not USB.
#include "link/SerialAdapters.h"

#include "support/FakeSysfs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Googletest builds a new fixture object for each test, so what one test adds to its tree does not
// reach the next. The protected base keeps the tree helpers for the test bodies, which derive from
// this class.
class FakeMachine : public ::testing::Test, protected fakesys::FakeSysfsTree {};

TEST_F(FakeMachine, ListsEachDeviceWithItsUsbStringsAndStableName)
{
    AddTwoAdapters();
    // The probe accepts ttyS0 alone, yet both USB devices are expected in the list too: a USB
    // adapter is listed whatever the probe answers.
    const auto probe = [](const std::string& path) { return path == "/dev/ttyS0"; };
    const std::vector<SerialAdapter> adapters = ListSerialAdapters(Root(), probe);
    ASSERT_EQ(adapters.size(), 3u);

    // The list is expected in path order, ttyACM0, ttyS0, ttyUSB0, so the indexes below are fixed.
    EXPECT_EQ(adapters[0].path, "/dev/ttyACM0");
    EXPECT_EQ(adapters[0].usbId, "1a86:7523");
    EXPECT_EQ(adapters[0].product, "USB Serial");
    EXPECT_EQ(adapters[0].manufacturer, "QinHeng Electronics");
    EXPECT_EQ(adapters[0].serialNumber, "");
    EXPECT_EQ(adapters[0].usbPort, "1-3.4");
    EXPECT_EQ(adapters[0].byIdPath, "/dev/serial/by-id/usb-1a86_USB_Serial-if00");
    // With an empty serial number the summary tells the adapter apart by its USB port. The FTDI
    // one further down has a serial, and its summary leaves the port out.
    EXPECT_EQ(AdapterSummary(adapters[0]), "USB Serial (QinHeng Electronics, USB port 1-3.4)");

    EXPECT_EQ(adapters[1].path, "/dev/ttyS0");
    EXPECT_FALSE(adapters[1].IsUsb());
    EXPECT_EQ(adapters[1].byIdPath, "");
    EXPECT_EQ(AdapterSummary(adapters[1]), "");

    EXPECT_EQ(adapters[2].path, "/dev/ttyUSB0");
    EXPECT_EQ(adapters[2].usbId, "0403:6001");
    EXPECT_EQ(adapters[2].product, "FT232R USB UART");
    EXPECT_EQ(adapters[2].manufacturer, "FTDI");
    EXPECT_EQ(adapters[2].serialNumber, "A10KZQ5");
    EXPECT_EQ(adapters[2].byIdPath, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZQ5-if00-port0");
    EXPECT_EQ(AdapterSummary(adapters[2]), "FT232R USB UART (FTDI, serial A10KZQ5)");
}

TEST_F(FakeMachine, DescribesADeviceNamedByItsStableLinkOrUnknownToSysfs)
{
    AddTwoAdapters();
    // The link is followed inside the fake root to find the strings, while the path stays the link
    // itself.
    const SerialAdapter byId =
        DescribeSerialDevice("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZQ5-if00-port0", Root());
    EXPECT_EQ(byId.path, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZQ5-if00-port0") << "opened as given";
    EXPECT_EQ(byId.serialNumber, "A10KZQ5");

    // A pseudo-terminal (the simulated drive) and a device gone since: only their path.
    for (const char* path : {"/dev/pts/3", "/dev/ttyUSB7"}) {
        SCOPED_TRACE(path);
        const SerialAdapter a = DescribeSerialDevice(path, Root());
        EXPECT_EQ(a.path, path);
        EXPECT_FALSE(a.IsUsb());
        EXPECT_EQ(a.byIdPath, "");
        EXPECT_EQ(AdapterSummary(a), "");
    }
}

TEST_F(FakeMachine, SummaryUsesWhatTheAdapterGives)
{
    struct Case {
        std::map<std::string, std::string> attributes;
        const char* summary;
    };
    // Without a product string the summary falls back to the two ids, and without a serial to the
    // port: row one gives both, row two swaps the port for "serial X1".
    const Case cases[] = {
        {{{"idVendor", "0403"}, {"idProduct", "6001"}}, "USB device 0403:6001 (USB port 1-5)"},
        {{{"idVendor", "0403"}, {"idProduct", "6001"}, {"serial", "X1"}}, "USB device 0403:6001 (serial X1)"},
        {{{"idVendor", "067b"}, {"idProduct", "2303"}, {"product", "USB-Serial Controller"}},
         "USB-Serial Controller (USB port 1-5)"},
        // Trailing blanks some adapters put into their strings are not part of them.
        {{{"idVendor", "10c4"}, {"idProduct", "ea60"}, {"manufacturer", "Silicon Labs  "}, {"product", "CP2102 "}},
         "CP2102 (Silicon Labs, USB port 1-5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        // All rows reuse ttyUSB3 and port 1-5. Without the wipe, the serial X1 of row two could
        // still be there for row three, which expects the port instead.
        fs::remove_all(m_root / "sys");
        fs::create_directories(m_root / "sys/class/tty");
        // AddUsbDevice returns the device's directory. The tty goes two levels below it, under
        // interface 1-5:1.0, so the strings have to be found by going up from the tty.
        AddTty("ttyUSB3", AddUsbDevice("1-5", c.attributes) / "1-5:1.0" / "ttyUSB3", "usbserial");
        EXPECT_EQ(AdapterSummary(DescribeSerialDevice("/dev/ttyUSB3", Root())), c.summary);
    }
}

TEST(SerialAdapters, AMissingTreeListsNothing)
{
    // A root that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(ListSerialAdapters("/nonexistent-ardel-root").empty());
}

}  // namespace
