// The names Port Config's port list shows beside each path, from a fake
// machine: twins that share a serial number and a CH340 without strings.
#include "app/PortListNames.h"

#include "GuiTestSupport.h"
#include "support/FakeSysfs.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <filesystem>

namespace {

constexpr char kTwinById[] = "/dev/serial/by-id/usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0";

class PortListNames : public ::testing::Test, protected fakesys::FakeSysfsTree {
protected:
    void SetUp() override { guitest::EnsureGuiApplication(); }

    // The names each entry of a list holding `paths` shows, as its tool tip has them.
    std::vector<std::string> NamesShown(const std::vector<std::string>& paths)
    {
        QComboBox ports;
        for (const std::string& path : paths)
            ports.addItem(QString::fromStdString(path));
        ShowAdapterNames(&ports, Root());
        std::vector<std::string> shown;
        for (int i = 0; i < ports.count(); ++i)
            shown.push_back(ports.itemData(i, Qt::ToolTipRole).toString().toStdString());
        return shown;
    }

    void AddTwins()
    {
        const std::map<std::string, std::string> cp2102 = {{"idVendor", "10c4"},
                                                           {"idProduct", "ea60"},
                                                           {"manufacturer", "Silicon Labs"},
                                                           {"product", "CP2102 USB to UART Bridge Controller"},
                                                           {"serial", "0001"}};
        AddUsbSerial("ttyUSB0", "1-2.3", cp2102, "cp210x");
        AddUsbSerial("ttyUSB1", "1-2.4", cp2102, "cp210x");
        AddById(std::filesystem::path(kTwinById).filename().string(), "ttyUSB1");  // udev links the one it saw last
    }
};

TEST_F(PortListNames, TwinsWithOneSerialNumberShowTheirUsbPortBesideTheStableName)
{
    AddTwins();
    const std::string summary = "CP2102 USB to UART Bridge Controller (Silicon Labs, serial 0001)";
    EXPECT_EQ(NamesShown({"/dev/ttyUSB0", "/dev/ttyUSB1"}),
              (std::vector<std::string>{"/dev/ttyUSB0\n" + summary + "\nusb 1-2.3",
                                        "/dev/ttyUSB1\n" + summary + "\n" + kTwinById + " (usb 1-2.4)"}));
    // Listed by its stable name, the twin still shows where it is plugged.
    EXPECT_EQ(NamesShown({kTwinById, "/dev/ttyUSB0"}),
              (std::vector<std::string>{std::string(kTwinById) + "\n" + summary + "\nusb 1-2.4",
                                        "/dev/ttyUSB0\n" + summary + "\nusb 1-2.3"}));
    // Alone in the list it needs no telling apart.
    EXPECT_EQ(NamesShown({"/dev/ttyUSB1"}), (std::vector<std::string>{"/dev/ttyUSB1\n" + summary + "\n" + kTwinById}));
}

TEST_F(PortListNames, AChipWithoutStringsIsNamedFromTheUsbIdDatabase)
{
    AddUsbSerial("ttyUSB0", "1-1", {{"idVendor", "1a86"}, {"idProduct", "7523"}}, "ch341");
    EXPECT_EQ(NamesShown({"/dev/ttyUSB0"}),
              std::vector<std::string>{"/dev/ttyUSB0\nUSB device 1a86:7523 (USB port 1-1)"});
    AddUsbIds("1a86  QinHeng Electronics\n\t7523  CH340 serial converter\n");
    EXPECT_EQ(NamesShown({"/dev/ttyUSB0"}),
              std::vector<std::string>{"/dev/ttyUSB0\nCH340 serial converter (QinHeng Electronics, USB port 1-1)"});
}

}  // namespace
