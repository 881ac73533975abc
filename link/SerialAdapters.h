#pragma once
// What a person needs to tell serial adapters apart: for each serial device
// its USB product, maker and serial number, where on the bus it is plugged,
// and its stable /dev/serial/by-id name. Read from sysfs, /dev and the
// system's USB id database; Qt-free.
//
// The functions read below `root` ("/" on a running system; a test gives a
// fake tree holding sys/class/tty, sys/devices, dev/serial/by-id and
// usr/share/hwdata/usb.ids).
#include "link/SerialPortEnum.h"

#include <string>
#include <vector>

struct SerialAdapter {
    std::string path;      // the device to open: "/dev/ttyUSB0"
    std::string byIdPath;  // "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZQ5-if00-port0", or ""
    // The USB device's own strings; each "" when not USB or not given.
    std::string product;       // "FT232R USB UART"
    std::string manufacturer;  // "FTDI"
    std::string serialNumber;  // "A10KZQ5"
    std::string usbId;         // vendor:product, "0403:6001"; "" for a device not on USB
    std::string usbPort;       // the bus position, "1-2.3": tells apart adapters without a serial number
    // The USB id database's names for usbId, looked up when the device leaves
    // out its product or maker string; "" when not looked up or not listed.
    std::string knownVendor;   // "QinHeng Electronics"
    std::string knownProduct;  // "CH340 serial converter"
    // Another device described with it has the same usbId and serial number
    // (cheap adapters all carry one): only the bus position tells them apart.
    bool sharesSerial = false;

    bool IsUsb() const { return !usbId.empty(); }
};

// The device at `devicePath` ("/dev/ttyUSB0", or one of its /dev/serial/by-id
// links). A device sysfs knows nothing of (a pseudo-terminal) comes back with
// only its path.
SerialAdapter DescribeSerialDevice(const std::string& devicePath, const std::string& root = "/");

// The devices at `devicePaths`, described together: the USB id database is
// read once for all of them, and twins are marked (sharesSerial).
std::vector<SerialAdapter> DescribeSerialDevices(const std::vector<std::string>& devicePaths,
                                                 const std::string& root = "/");

// Every serial device the machine has (EnumSystemSerialPorts, in its order), described.
std::vector<SerialAdapter> ListSerialAdapters(const std::string& root = "/",
                                              const SerialProbe& probe = ProbeUartPresent);

// One line for a person: "FT232R USB UART (FTDI, serial A10KZQ5)"; the bus
// position stands in for a missing serial number ("USB Serial (QinHeng, USB
// port 1-2)"), the USB id database's names for missing strings ("CH340
// serial converter (QinHeng Electronics, USB port 1-2)"); "" for a device
// that is not on USB.
std::string AdapterSummary(const SerialAdapter& adapter);

// The adapter's stable name, with its bus position beside it when it shares
// its serial number with another ("/dev/serial/by-id/usb-..._0001-if00-port0
// (usb 1-2.3)"; udev links only one of such twins, so the other shows
// "usb 1-2.4" alone); "" when it has neither. A by-id name equal to
// `shownPath`, the name the device is listed by already, is left out.
std::string AdapterStableName(const SerialAdapter& adapter, const std::string& shownPath = "");
