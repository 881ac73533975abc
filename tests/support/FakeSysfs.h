#pragma once
// A fake machine for reading serial adapters' names: a temporary tree with
// sys/class/tty, sys/devices and dev/serial/by-id laid out as the kernel and
// udev make them. Give its Root() where a function takes the system root.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fakesys {

namespace fs = std::filesystem;

class FakeSysfsTree {
public:
    FakeSysfsTree()
    {
        char tmpl[] = "/tmp/ardel-adapters-XXXXXX";
        if (!mkdtemp(tmpl))
            ADD_FAILURE() << "no temporary directory";
        m_root = tmpl;
        fs::create_directories(m_root / "sys/class/tty");
        fs::create_directories(m_root / "dev/serial/by-id");
    }
    ~FakeSysfsTree() { fs::remove_all(m_root); }
    FakeSysfsTree(const FakeSysfsTree&) = delete;
    FakeSysfsTree& operator=(const FakeSysfsTree&) = delete;

    // A USB device at bus position `port` with the given attribute files
    // (an absent key: no such file, as for an adapter without a serial number).
    fs::path AddUsbDevice(const std::string& port, const std::map<std::string, std::string>& attributes)
    {
        const fs::path dir = m_root / "sys/devices/pci0000:00/0000:00:14.0/usb1" / port;
        fs::create_directories(dir);
        for (const auto& [name, value] : attributes)
            std::ofstream(dir / name) << value << "\n";
        return dir;
    }
    // The tty's class entry with its `device` link (relative, as sysfs has it) and a driver.
    void AddTty(const std::string& name, const fs::path& deviceDir, const std::string& driver)
    {
        fs::create_directories(deviceDir);
        const fs::path driverDir = m_root / "sys/bus/drivers" / driver;
        fs::create_directories(driverDir);
        fs::create_directory_symlink(driverDir, deviceDir / "driver");
        const fs::path entry = m_root / "sys/class/tty" / name;
        fs::create_directories(entry);
        fs::create_directory_symlink(fs::relative(deviceDir, entry), entry / "device");
    }
    void AddById(const std::string& link, const std::string& tty)
    {
        fs::create_symlink("../../" + tty, m_root / "dev/serial/by-id" / link);
    }

    // An FTDI adapter with a serial number on ttyUSB0 and a CH340 without one
    // on ttyACM0 (CDC ACM: the tty's device is the interface itself), an
    // on-board UART that probes present, one that does not, and a virtual tty.
    void AddTwoAdapters()
    {
        const fs::path ftdi = AddUsbDevice("1-2", {{"idVendor", "0403"},
                                                   {"idProduct", "6001"},
                                                   {"manufacturer", "FTDI"},
                                                   {"product", "FT232R USB UART"},
                                                   {"serial", "A10KZQ5"}});
        AddTty("ttyUSB0", ftdi / "1-2:1.0" / "ttyUSB0", "ftdi_sio");
        const fs::path ch340 = AddUsbDevice("1-3.4", {{"idVendor", "1a86"},
                                                      {"idProduct", "7523"},
                                                      {"manufacturer", "QinHeng Electronics"},
                                                      {"product", "USB Serial"}});
        AddTty("ttyACM0", ch340 / "1-3.4:1.0", "cdc_acm");
        AddTty("ttyS0", m_root / "sys/devices/platform/serial8250/tty/ttyS0", "serial8250");
        AddTty("ttyS1", m_root / "sys/devices/platform/serial8250/tty/ttyS1", "serial8250");
        fs::create_directories(m_root / "sys/class/tty/tty1");
        AddById("usb-FTDI_FT232R_USB_UART_A10KZQ5-if00-port0", "ttyUSB0");
        AddById("usb-1a86_USB_Serial-if00", "ttyACM0");
    }

    // On-board UART ports ttyS0..ttyS<count-1> as serial8250 registers them
    // whether a UART answers or not; since kernel 6.5 their device is bound to
    // the serial core's "port" driver.
    void AddLegacyUarts(int count, const std::string& driver = "port")
    {
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            AddTty("ttyS" + n, m_root / "sys/devices/platform/serial8250/serial8250:0" / ("serial8250:0." + n), driver);
        }
    }
    // A USB serial adapter on ttyNAME under a USB device at bus position `port`.
    void AddUsbSerial(const std::string& tty, const std::string& port,
                      const std::map<std::string, std::string>& attributes, const std::string& driver = "usbserial")
    {
        AddTty(tty, AddUsbDevice(port, attributes) / (port + ":1.0") / tty, driver);
    }
    // The USB id database at `file` ("usr/share/hwdata/usb.ids") below the root.
    void AddUsbIds(const std::string& contents, const std::string& file = "usr/share/hwdata/usb.ids")
    {
        fs::create_directories((m_root / file).parent_path());
        std::ofstream(m_root / file, std::ios::binary) << contents;
    }

    std::string Root() const { return m_root.string(); }
    fs::path m_root;
};

}  // namespace fakesys
