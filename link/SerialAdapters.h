#pragma once
// What a person needs to tell serial adapters apart: for each serial device
// its USB product, maker and serial number, where on the bus it is plugged,
// and its stable /dev/serial/by-id name. Read from sysfs and /dev; Qt-free.
//
// Both functions read below `root` ("/" on a running system; a test gives a
// fake tree holding sys/class/tty, sys/devices and dev/serial/by-id).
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

    bool IsUsb() const { return !usbId.empty(); }
};

// The device at `devicePath` ("/dev/ttyUSB0", or one of its /dev/serial/by-id
// links). A device sysfs knows nothing of (a pseudo-terminal) comes back with
// only its path.
SerialAdapter DescribeSerialDevice(const std::string& devicePath, const std::string& root = "/");

// Every serial device the machine has (EnumSystemSerialPorts, in its order), described.
std::vector<SerialAdapter> ListSerialAdapters(const std::string& root = "/",
                                              const SerialProbe& probe = ProbeUartPresent);

// One line for a person: "FT232R USB UART (FTDI, serial A10KZQ5)"; the bus
// position stands in for a missing serial number ("USB Serial (QinHeng, USB
// port 1-2)"); "" for a device that is not on USB.
std::string AdapterSummary(const SerialAdapter& adapter);
