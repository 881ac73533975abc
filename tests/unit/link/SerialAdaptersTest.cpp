// Naming serial adapters from a fake sysfs and /dev tree: two USB adapters
// as the kernel lays them out (a usb-serial port under its interface, and a
// CDC ACM interface), their /dev/serial/by-id links, and devices that are not USB.
#include "link/SerialAdapters.h"

#include "support/FakeSysfs.h"

#include <linux/serial.h>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds small sysfs, /dev and USB id trees under a root directory and checks what the serial
// adapter code makes of them. A test first fills the tree through the Add helpers and then passes
// its Root() to the listing or describing call, so those results come from the fake tree and not
// from the host. Whether an on-board UART is listed is decided by a probe function handed in,
// which the table tests build from canned TIOCGSERIAL answers. The results are compared field by
// field or through AdapterSummary and AdapterStableName. Only the last checks of the probe test
// touch real device nodes.
class FakeMachine : public ::testing::Test, protected fakesys::FakeSysfsTree {};

TEST_F(FakeMachine, ListsEachDeviceWithItsUsbStringsAndStableName)
{
    AddTwoAdapters();
    // Accepts ttyS0 alone. The two USB adapters must be listed although this returns false for
    // their paths: the probe has a say over on-board ports, not over USB ones.
    const auto probe = [](const std::string& path) { return path == "/dev/ttyS0"; };
    const std::vector<SerialAdapter> adapters = ListSerialAdapters(Root(), probe);
    // An ASSERT, because the lines below index entries 0 to 2 and would read past the end of a
    // shorter list.
    ASSERT_EQ(adapters.size(), 3u);

    // USB adapters first: ttyUSB, then ttyACM, then the on-board UART.
    EXPECT_EQ(adapters[0].path, "/dev/ttyUSB0");
    // Vendor and product id joined by a colon, the form the summary falls back to when a device
    // gives no product name.
    EXPECT_EQ(adapters[0].usbId, "0403:6001");
    EXPECT_EQ(adapters[0].product, "FT232R USB UART");
    EXPECT_EQ(adapters[0].manufacturer, "FTDI");
    EXPECT_EQ(adapters[0].serialNumber, "A10KZQ5");
    EXPECT_EQ(adapters[0].byIdPath, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZQ5-if00-port0");
    EXPECT_EQ(AdapterSummary(adapters[0]), "FT232R USB UART (FTDI, serial A10KZQ5)");

    EXPECT_EQ(adapters[1].path, "/dev/ttyACM0");
    EXPECT_EQ(adapters[1].usbId, "1a86:7523");
    EXPECT_EQ(adapters[1].product, "USB Serial");
    EXPECT_EQ(adapters[1].manufacturer, "QinHeng Electronics");
    // A missing serial number is an empty string, and the summary then names the USB port instead:
    // "USB port 1-3.4" stands where the first adapter shows "serial A10KZQ5".
    EXPECT_EQ(adapters[1].serialNumber, "");
    EXPECT_EQ(adapters[1].usbPort, "1-3.4");
    EXPECT_EQ(adapters[1].byIdPath, "/dev/serial/by-id/usb-1a86_USB_Serial-if00");
    EXPECT_EQ(AdapterSummary(adapters[1]), "USB Serial (QinHeng Electronics, USB port 1-3.4)");

    // A port without a USB device behind it still gets an entry, but only its path is filled: no
    // ids, no link and an empty summary.
    EXPECT_EQ(adapters[2].path, "/dev/ttyS0");
    EXPECT_FALSE(adapters[2].IsUsb());
    EXPECT_EQ(adapters[2].byIdPath, "");
    EXPECT_EQ(AdapterSummary(adapters[2]), "");
}

TEST_F(FakeMachine, DescribesADeviceNamedByItsStableLinkOrUnknownToSysfs)
{
    AddTwoAdapters();
    // The by-id name is a link, so it must be followed to ttyUSB0 before sysfs can give the serial
    // number, while the path in the result stays the one passed in.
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
    // The attributes are what the fake USB device offers; a key left out stands for an adapter
    // that does not give that string.
    struct Case {
        std::map<std::string, std::string> attributes;
        const char* summary;
    };
    // The product comes first, or "USB device" with the ids when there is none. In the brackets
    // follow the manufacturer, if given, and then the serial number or, without one, the USB port.
    // So 0403:6001 with serial X1 gives "USB device 0403:6001 (serial X1)", and without it "(USB
    // port 1-5)".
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
        // All cases use the same tty name and USB port, so the previous device has to go first.
        // Otherwise the serial X1 of the second case could linger and hide the port that the third
        // case expects.
        fs::remove_all(m_root / "sys");
        // The removal above took the class directory with it, so it is put back before a tty is
        // added.
        fs::create_directories(m_root / "sys/class/tty");
        // The tty sits below the interface directory 1-5:1.0, while the ids and strings belong to
        // the device directory 1-5. The lookup therefore has to climb from the tty to its USB
        // device.
        AddTty("ttyUSB3", AddUsbDevice("1-5", c.attributes) / "1-5:1.0" / "ttyUSB3", "usbserial");
        EXPECT_EQ(AdapterSummary(DescribeSerialDevice("/dev/ttyUSB3", Root())), c.summary);
    }
}

// What a machine lists, in order: each port's path, summary and stable name.
struct Listed {
    std::string path;
    std::string summary;
    // Empty when there is neither a by-id link nor a shared serial number to tell apart.
    std::string stableName;
    // Lets EXPECT_EQ compare whole vectors, so a wrong order or an extra port fails as surely as a
    // wrong text.
    bool operator==(const Listed&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Listed.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Listed& l, std::ostream* os)
{
    *os << "{" << l.path << " | " << l.summary << " | " << l.stableName << "}";
}

// Product 7523 occurs three times, but only the line under vendor 1a86 is right. A lookup must
// match the vendor first, take only lines with a single tab below it, and stop at the next
// unindented line; 1a86:7523 then gives "CH340 serial converter" by "QinHeng Electronics".
constexpr char kCh340Ids[] =
    "# USB ids\n"
    "#\tvendor  vendor_name\n"
    "0403  Future Technology Devices International, Ltd\n"
    "\t6001  FT232 Serial (UART) IC\n"
    "1a86  QinHeng Electronics\n"
    "\t5523  CH341 in serial mode, usb to serial port converter\n"
    "\t7523  CH340 serial converter\n"
    "\t\t00  an interface line, not a product\n"
    "1a87  Another maker\n"
    "\t7523  not the CH340\n"
    "C 00  (Defined at Interface level)\n"
    "\t7523  a class line, not a product\n";

// Ids only, so the name has to come from the database or fall back to the ids themselves.
const std::map<std::string, std::string> kCh340NoStrings = {{"idVendor", "1a86"}, {"idProduct", "7523"}};
// Used for several devices at once: the same ids and the same serial number 0001 are what make two
// adapters hard to tell apart.
const std::map<std::string, std::string> kCp2102 = {{"idVendor", "10c4"},
                                                    {"idProduct", "ea60"},
                                                    {"manufacturer", "Silicon Labs"},
                                                    {"product", "CP2102 USB to UART Bridge Controller"},
                                                    {"serial", "0001"}};
// Its strings differ from the database entry for 0403:6001, "FT232 Serial (UART) IC", so a summary
// shows which source was used.
const std::map<std::string, std::string> kFtdi = {{"idVendor", "0403"},
                                                  {"idProduct", "6001"},
                                                  {"manufacturer", "FTDI"},
                                                  {"product", "FT232R USB UART"},
                                                  {"serial", "A10KZQ5"}};
constexpr char kFtdiSummary[] = "FT232R USB UART (FTDI, serial A10KZQ5)";
// The bare link name, as AddById takes it; expected paths put /dev/serial/by-id/ in front.
constexpr char kCp2102ById[] = "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0";

// TIOCGSERIAL answers as the kernel gives them.
SerialTypeAnswer Uart16550A()
{
    return {true, PORT_16550A, 0};
}
// The call succeeds here and the type says that no hardware is behind the port, which is not the
// same as a call that fails.
SerialTypeAnswer NoUart()
{
    return {true, PORT_UNKNOWN, 0};
}
// The type is 0, which is also the value of PORT_UNKNOWN, so the answered flag must be looked at
// before the type. Otherwise a port refused with EACCES would pass for one without a UART.
SerialTypeAnswer Refused(int error)
{
    return {false, 0, error};
}

TEST_F(FakeMachine, ListsUsbAdaptersFirstAndOnlyTheUartsThatAnswer)
{
    struct Case {
        const char* what;
        std::function<void(fakesys::FakeSysfsTree&)> build;
        std::map<std::string, SerialTypeAnswer> ioctl;  // by device; any other: a UART
        std::vector<Listed> listed;
    };
    const Case cases[] = {
        {"phantom ttyS0-3 since kernel 6.5, one FTDI adapter",
         [](fakesys::FakeSysfsTree& m) {
             m.AddLegacyUarts(4);
             m.AddUsbSerial("ttyUSB0", "1-2", kFtdi, "ftdi_sio");
         },
         {{"/dev/ttyS0", NoUart()}, {"/dev/ttyS1", NoUart()}, {"/dev/ttyS2", NoUart()}, {"/dev/ttyS3", NoUart()}},
         {{"/dev/ttyUSB0", kFtdiSummary, ""}}},
        {"phantom ttyS0-3 bound to serial8250 (before 6.5)",
         [](fakesys::FakeSysfsTree& m) {
             // The same ports under another driver name, with the same list expected: the probe's
             // answer decides, not the driver.
             m.AddLegacyUarts(4, "serial8250");
             m.AddUsbSerial("ttyUSB0", "1-2", kFtdi, "ftdi_sio");
         },
         {{"/dev/ttyS0", NoUart()}, {"/dev/ttyS1", NoUart()}, {"/dev/ttyS2", NoUart()}, {"/dev/ttyS3", NoUart()}},
         {{"/dev/ttyUSB0", kFtdiSummary, ""}}},
        {"a real UART on ttyS0 comes after the adapter",
         [](fakesys::FakeSysfsTree& m) {
             m.AddLegacyUarts(2);
             m.AddUsbSerial("ttyUSB0", "1-2", kFtdi, "ftdi_sio");
         },
         {{"/dev/ttyS0", Uart16550A()}, {"/dev/ttyS1", NoUart()}},
         {{"/dev/ttyUSB0", kFtdiSummary, ""}, {"/dev/ttyS0", "", ""}}},
        {"a UART that cannot be asked is kept; one without a device node is not",
         [](fakesys::FakeSysfsTree& m) {
             // Three refusals with different outcomes: EACCES and EBUSY prove that a device is
             // there, so ttyS0 and ttyS2 stay, while ENOENT drops ttyS1.
             m.AddLegacyUarts(3);
             m.AddUsbSerial("ttyUSB0", "1-2", kFtdi, "ftdi_sio");
         },
         {{"/dev/ttyS0", Refused(EACCES)}, {"/dev/ttyS1", Refused(ENOENT)}, {"/dev/ttyS2", Refused(EBUSY)}},
         {{"/dev/ttyUSB0", kFtdiSummary, ""}, {"/dev/ttyS0", "", ""}, {"/dev/ttyS2", "", ""}}},
        {"ttyUSB, then ttyACM, then the rest, each in natural order",
         [](fakesys::FakeSysfsTree& m) {
             m.AddLegacyUarts(1);
             // A platform device, so not USB. It is missing from the ioctl map and thus answers as
             // a UART, which keeps it in the list.
             m.AddTty("ttyAMA0", m.m_root / "sys/devices/platform/fe201000.serial", "uart-pl011");
             m.AddUsbSerial("ttyACM0", "1-4", {{"idVendor", "2341"}, {"idProduct", "0043"}}, "cdc_acm");
             // Added before ttyUSB2 and on a higher USB port. Plain text order would also put
             // ttyUSB10 first, so only comparing the numbers as numbers gives 2 before 10.
             m.AddUsbSerial("ttyUSB10", "1-3", {{"idVendor", "0403"}, {"idProduct", "6001"}});
             m.AddUsbSerial("ttyUSB2", "1-2", {{"idVendor", "0403"}, {"idProduct", "6001"}});
         },
         {},
         {{"/dev/ttyUSB2", "USB device 0403:6001 (USB port 1-2)", ""},
          {"/dev/ttyUSB10", "USB device 0403:6001 (USB port 1-3)", ""},
          {"/dev/ttyACM0", "USB device 2341:0043 (USB port 1-4)", ""},
          {"/dev/ttyAMA0", "", ""},
          {"/dev/ttyS0", "", ""}}},
        {"two CP2102 with one serial number, told apart by their USB port",
         [](fakesys::FakeSysfsTree& m) {
             // With equal ids and serial numbers the USB port joins the stable name. Only ttyUSB1
             // has a link, so it shows the link and "(usb 1-2.4)", while ttyUSB0 has just "usb
             // 1-2.3".
             m.AddUsbSerial("ttyUSB0", "1-2.3", kCp2102, "cp210x");
             m.AddUsbSerial("ttyUSB1", "1-2.4", kCp2102, "cp210x");
             m.AddById(kCp2102ById, "ttyUSB1");  // udev links the one it saw last
         },
         {},
         {{"/dev/ttyUSB0", "CP2102 USB to UART Bridge Controller (Silicon Labs, serial 0001)", "usb 1-2.3"},
          {"/dev/ttyUSB1", "CP2102 USB to UART Bridge Controller (Silicon Labs, serial 0001)",
           std::string("/dev/serial/by-id/") + kCp2102ById + " (usb 1-2.4)"}}},
        {"a CH340 without strings, named from the USB id database",
         [](fakesys::FakeSysfsTree& m) {
             m.AddUsbSerial("ttyUSB0", "1-1", kCh340NoStrings, "ch341");
             m.AddUsbIds(kCh340Ids);
         },
         {},
         {{"/dev/ttyUSB0", "CH340 serial converter (QinHeng Electronics, USB port 1-1)", ""}}},
        {"the database where older systems keep it",
         [](fakesys::FakeSysfsTree& m) {
             m.AddUsbSerial("ttyUSB0", "1-1", kCh340NoStrings, "ch341");
             m.AddUsbIds(kCh340Ids, "usr/share/misc/usb.ids");
         },
         {},
         {{"/dev/ttyUSB0", "CH340 serial converter (QinHeng Electronics, USB port 1-1)", ""}}},
        {"a CH340 without strings and no database",
         [](fakesys::FakeSysfsTree& m) { m.AddUsbSerial("ttyUSB0", "1-1", kCh340NoStrings, "ch341"); },
         {},
         {{"/dev/ttyUSB0", "USB device 1a86:7523 (USB port 1-1)", ""}}},
        {"the device's own strings win over the database",
         [](fakesys::FakeSysfsTree& m) {
             m.AddUsbSerial("ttyUSB0", "1-2", kFtdi, "ftdi_sio");
             m.AddUsbIds(kCh340Ids);
         },
         {},
         {{"/dev/ttyUSB0", kFtdiSummary, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A machine of its own for each case, so that no device or database from an earlier one is
        // left in the list; the fixture's tree stays unused here.
        fakesys::FakeSysfsTree machine;
        c.build(machine);
        // Stands in for the ioctl. A path without an entry answers as a 16550A, so a case names
        // only the ports that behave differently.
        const auto query = [&](const std::string& path) {
            const auto it = c.ioctl.find(path);
            return it == c.ioctl.end() ? Uart16550A() : it->second;
        };
        std::vector<Listed> listed;
        for (const SerialAdapter& a : ListSerialAdapters(machine.Root(), MakeUartProbe(query)))
            listed.push_back({a.path, AdapterSummary(a), AdapterStableName(a)});
        EXPECT_EQ(listed, c.listed);
    }
}

TEST(UartProbe, KeepsAPortUnlessItSaysNoUartOrHasNoDevice)
{
    struct Case {
        SerialTypeAnswer answer;
        bool kept;
    };
    // Only two kinds of answer drop a port: a successful one with the type unknown, and an errno
    // saying that no device is there (ENOENT, ENODEV, ENXIO). Any other refusal listed here keeps
    // it, since a port in use or without access rights may still be real.
    const Case cases[] = {
        {Uart16550A(), true},     {NoUart(), false},       {Refused(EACCES), true}, {Refused(EPERM), true},
        {Refused(EBUSY), true},   {Refused(ENOTTY), true}, {Refused(EIO), true},    {Refused(ENOENT), false},
        {Refused(ENODEV), false}, {Refused(ENXIO), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answered " << c.answer.answered << " type " << c.answer.type << " errno "
                                        << c.answer.error);
        EXPECT_EQ(UartMayBePresent(c.answer), c.kept);
    }
    // The real ioctl: a file that opens but is no tty cannot be asked; a missing node is no port.
    EXPECT_TRUE(ProbeUartPresent("/dev/null"));
    EXPECT_FALSE(ProbeUartPresent("/nonexistent/ttyS0"));
}

TEST_F(FakeMachine, TwinsAreTheSameIdAndSerialOnAnotherPortOnly)
{
    AddUsbSerial("ttyUSB0", "1-2.3", kCp2102, "cp210x");
    // Each of the next two devices differs from the first in one part only, here the serial number
    // and below the product id, so matching on either part alone would wrongly report a twin.
    std::map<std::string, std::string> otherSerial = kCp2102;
    otherSerial["serial"] = "0002";
    AddUsbSerial("ttyUSB1", "1-2.4", otherSerial, "cp210x");
    std::map<std::string, std::string> otherChip = kCp2102;
    otherChip["idProduct"] = "ea70";
    AddUsbSerial("ttyUSB2", "1-5", otherChip, "cp210x");
    AddById(kCp2102ById, "ttyUSB0");
    // The same device twice (its tty and its by-id link) is no twin of itself.
    const std::vector<SerialAdapter> adapters = DescribeSerialDevices(
        {"/dev/ttyUSB0", "/dev/serial/by-id/" + std::string(kCp2102ById), "/dev/ttyUSB1", "/dev/ttyUSB2"}, Root());
    // Paths are not merged: the tty and its link give two entries for one device, in the order
    // asked.
    ASSERT_EQ(adapters.size(), 4u);
    for (const SerialAdapter& a : adapters) {
        SCOPED_TRACE(a.path);
        // Entries 0 and 1 agree in ids and serial number but also in USB port 1-2.3, which marks
        // them as one device.
        EXPECT_FALSE(a.sharesSerial);
    }
    EXPECT_EQ(AdapterStableName(adapters[0]), "/dev/serial/by-id/" + std::string(kCp2102ById));
    // The second argument is the path already shown to the user; a stable name equal to it would
    // only repeat it and is left empty.
    EXPECT_EQ(AdapterStableName(adapters[1], adapters[1].path), "") << "the link it is listed by";
}

TEST(SerialAdapters, AMissingTreeListsNothing)
{
    // A missing root counts as a machine without ports, not as an error: an exception here would
    // fail the test.
    EXPECT_TRUE(ListSerialAdapters("/nonexistent-ardel-root").empty());
}

}  // namespace
