#include "app/Connection.h"

#include "app/AppTexts.h"
#include "link/SerialPortEnum.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/MessagePump.h"

#include "link/OpenErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr int kParityNone = 0;
constexpr int kByteSize = 8;
constexpr int kOneStopBit = 0;
constexpr int kStartupLineMode = 2;  // DTR and RTS held off

// Two names for the same device (a /dev/serial/by-id link and its ttyUSB0)
// must not both be listed: the second open would find the line taken.
std::string DeviceIdentity(const std::string& name)
{
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(name, ec);
    return ec ? name : real.string();
}

bool SelectedName(const CDriveLink& link, std::string& name)
{
    if (link.selectedPort < 0 || link.selectedPort >= static_cast<int>(link.portList.size()))
        return false;
    name = link.portList[link.selectedPort];
    return true;
}

// Releases the selected port if it had opened; the current port is cleared
// when the object it designates went away.
void ReleaseSelectedPort(CDriveLink& link)
{
    std::string name;
    if (!SelectedName(link, name) || !link.registry.IsPortOpen(name))
        return;
    IDrivePort* released = link.registry.Find(name);
    link.registry.ReleaseSharedPort(name);
    if (!link.registry.Find(name) && link.state.CurrentPort() == released)
        link.state.SetCurrentPort(nullptr);
}

}  // namespace

int EnumSerialPorts(CDriveLink& link, const std::vector<std::string>& systemPorts)
{
    link.portList.clear();
    std::vector<std::string> identities;
    auto add = [&](const std::string& name) {
        if (name.empty())
            return;
        std::string id = DeviceIdentity(name);
        if (std::find(identities.begin(), identities.end(), id) != identities.end())
            return;
        identities.push_back(std::move(id));
        link.portList.push_back(name);
    };
    for (const std::string& name : link.preferredPorts)
        add(name);
    // Only a device there now: one gone since, or a pseudo-terminal of an
    // earlier run, is not opened in place of the first port found.
    if (!link.rememberedPort.empty()) {
        const std::string remembered = DeviceIdentity(link.rememberedPort);
        for (const std::string& name : systemPorts)
            if (DeviceIdentity(name) == remembered)
                add(link.rememberedPort);
    }
    for (const std::string& name : systemPorts)
        add(name);
    return static_cast<int>(link.portList.size());
}

int EnumSerialPorts(CDriveLink& link)
{
    const bool systemPortsOff = std::getenv("ARDEL_NO_SYSTEM_PORTS") != nullptr;
    return EnumSerialPorts(link, systemPortsOff ? std::vector<std::string>() : EnumSystemSerialPorts());
}

void RefreshPortList(CDriveLink& link)
{
    std::string selected;
    const bool hadSelection = SelectedName(link, selected);
    EnumSerialPorts(link);
    if (!hadSelection)
        return;
    const auto it = std::find(link.portList.begin(), link.portList.end(), selected);
    if (it != link.portList.end()) {
        link.selectedPort = static_cast<int>(it - link.portList.begin());
    } else if (link.state.PollRun() == 1) {
        link.portList.push_back(selected);
        link.selectedPort = static_cast<int>(link.portList.size()) - 1;
    } else {
        link.selectedPort = 0;
    }
}

StartupResult StartupConnect(CDriveLink& link, WindowHandle mainWindow, int baud)
{
    if (EnumSerialPorts(link) == 0) {
        ShowMessageBox(kNotFoundPortText);
        return StartupResult::NoPort;
    }
    link.state.SetLinkFlag(0);
    if (!OpenAndStartPort(link, 0, baud, kStartupLineMode, mainWindow)) {
        ShowMessageBox(CanNotOpenMessage(link, kCanNotOpenPortText));
        return StartupResult::OpenFailed;
    }
    link.scheduler.StartAt(kRegLinkCheck);
    link.scheduler.QueueRead(kRegLinkCheck);
    return StartupResult::Opened;
}

bool OpenAndStartPort(CDriveLink& link, int index, int baud, int lineMode, WindowHandle notifyWindow)
{
    if (index < 0 || index >= static_cast<int>(link.portList.size())) {
        link.state.SetPollRun(0);
        return false;
    }
    link.selectedPort = index;
    link.state.ForgetDriveValues();
    const std::string& name = link.portList[index];
    RS485ProtocolOne* port = link.registry.OpenSharedPort(name, baud, kParityNone, kByteSize, kOneStopBit, lineMode);
    link.state.SetCurrentPort(port);
    if (!link.registry.IsPortOpen(name)) {
        link.state.SetPollRun(0);  // the object stays registered; a later open retries it
        return false;
    }
    port->SetNotifyWindow(notifyWindow);
    // A pulled adapter ends the wait for an answer at once.
    port->SetHangUpHandler([&state = link.state] { state.Wake(); });
    link.state.SetPollRun(1);
    link.worker.Start();
    return true;
}

void TakeLinkDown(CDriveLink& link)
{
    link.scheduler.Halt();
    link.state.ForgetDriveValues();
    link.state.SetBusFree(1);
    link.state.SetGatheredCount(0);
    link.state.SetPollRun(0);
    // A tick may be inside its 100 ms pause: the worker must have left its
    // loop before the port it sends through goes away. The join is the wait.
    link.worker.Join();
    ReleaseSelectedPort(link);
}

std::string CanNotOpenMessage(const CDriveLink& link, const char* text)
{
    std::string name;
    if (!SelectedName(link, name))
        return text;
    const RS485ProtocolOne* port = link.registry.Find(name);
    return std::string(text) + "\n" + DescribeOpenError(name, port ? port->OpenErrno() : ENODEV);
}

bool CurrentPortHungUp(const CDriveLink& link)
{
    const IDrivePort* port = link.state.CurrentPort();
    return port && port->HungUp();
}

void ReleaseAtExit(CDriveLink& link)
{
    link.worker.Stop();
    if (!link.portList.empty())
        ReleaseSelectedPort(link);
    link.portList.clear();
}
