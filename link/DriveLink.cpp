#include "link/DriveLink.h"

#include "link/OpenErrors.h"
#include "link/SerialPortEnum.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kByteSize = 8;

// Two names for the same device (a /dev/serial/by-id link and its ttyUSB0)
// must not both be listed: the second open would find the line taken.
std::string DeviceIdentity(const std::string& name)
{
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(name, ec);
    // A name that cannot be resolved is its own identity, so it still gets listed.
    return ec ? name : real.string();
}

}  // namespace

CDriveLink::CDriveLink(IMessageSink& sink, IClock& clock)
    : m_scheduler(m_state, clock, sink),
      m_receive(m_state, sink),
      m_registry(sink),
      m_worker(m_scheduler),
      m_screens(m_scheduler, m_receive)
{
    m_registry.SetReceiver([this] { return ReceiveNow(); });
    const FrameTap tap = [this](const TappedFrame& f) {
        m_statistics.Note(f);
        if (m_tap)
            m_tap(f);
    };
    m_scheduler.SetFrameTap(tap);
    m_receive.SetFrameTap(tap);
    m_scheduler.SetBurstHandling(
        [this](int64_t now, int64_t lastSentAt, int64_t& dueAt) {
            std::lock_guard<std::mutex> guard(m_rxLock);
            return m_receive.CommitIfQuiet(now, lastSentAt, dueAt);
        },
        [this] {
            std::lock_guard<std::mutex> guard(m_rxLock);
            m_receive.DropProvisional();
        });
}

int CDriveLink::ReceiveNow()
{
    std::lock_guard<std::mutex> guard(m_rxLock);
    m_receive.OnRxData();
    m_nReceived.fetch_add(1);
    return m_receive.BytesAwaited();
}

void CDriveLink::SetMessageBox(const MessageBoxFunction& messageBox)
{
    m_receive.SetMessageBox(messageBox);
    m_registry.SetMessageBox(messageBox);
}

CDriveLink::~CDriveLink()
{
    Release();
}

int CDriveLink::ListPorts(const std::vector<std::string>& systemPorts)
{
    m_ports.clear();
    std::vector<std::string> identities;
    auto add = [&](const std::string& name) {
        if (name.empty())
            return;
        std::string id = DeviceIdentity(name);
        if (std::find(identities.begin(), identities.end(), id) != identities.end())
            return;
        identities.push_back(std::move(id));
        m_ports.push_back(name);
    };
    // A pseudo-terminal that is gone (its drive program ended) is listed
    // last: offered first, it would be opened in place of a port that works.
    // A device named that is missing stays first, so that its error is seen.
    auto deadPty = [](const std::string& name) {
        return name.rfind("/dev/pts/", 0) == 0 && ::access(name.c_str(), F_OK) != 0;
    };
    for (const std::string& name : m_preferredPorts)
        if (!deadPty(name))
            add(name);
    // Only a device there now: one gone since, or a pseudo-terminal of an
    // earlier run, is not opened in place of the first port found.
    if (!m_rememberedPort.empty()) {
        const std::string remembered = DeviceIdentity(m_rememberedPort);
        for (const std::string& name : systemPorts)
            if (DeviceIdentity(name) == remembered)
                add(m_rememberedPort);
    }
    for (const std::string& name : systemPorts)
        add(name);
    for (const std::string& name : m_preferredPorts)
        if (deadPty(name))
            add(name);
    return static_cast<int>(m_ports.size());
}

int CDriveLink::ListPorts()
{
    // Nothing in this program sets the environment while it runs.
    const bool systemPortsOff = std::getenv("ARDEL_NO_SYSTEM_PORTS") != nullptr;  // NOLINT(concurrency-mt-unsafe)
    return ListPorts(systemPortsOff ? std::vector<std::string>() : EnumSystemSerialPorts());
}

std::string CDriveLink::SelectedPortName() const
{
    // SelectPort stores an index unchecked and a new listing may be shorter, so the range is
    // tested here.
    if (m_nSelectedPort < 0 || m_nSelectedPort >= static_cast<int>(m_ports.size()))
        return {};
    return m_ports[static_cast<size_t>(m_nSelectedPort)];
}

void CDriveLink::RefreshPorts()
{
    // Taken before ListPorts empties the list, since the index alone means nothing in the new one.
    const std::string selected = SelectedPortName();
    ListPorts();
    if (selected.empty())
        return;
    const auto it = std::find(m_ports.begin(), m_ports.end(), selected);
    if (it != m_ports.end()) {
        m_nSelectedPort = static_cast<int>(it - m_ports.begin());
    } else if (m_state.PollRun() == 1) {
        // While the poll-run flag is 1, a vanished selection is put back at the end: with two
        // ports found it becomes index 2. Otherwise the selection falls to the first entry.
        m_ports.push_back(selected);
        m_nSelectedPort = static_cast<int>(m_ports.size()) - 1;
    } else {
        m_nSelectedPort = 0;
    }
}

bool CDriveLink::OpenListed(int index, int baud, int lineMode, WindowHandle notifyWindow)
{
    if (index < 0 || index >= static_cast<int>(m_ports.size())) {
        m_state.SetPollRun(0);
        return false;
    }
    m_nSelectedPort = index;
    return OpenPort(m_ports[static_cast<size_t>(index)], baud, lineMode, notifyWindow);
}

bool CDriveLink::OpenPort(const std::string& name, int baud, int lineMode, WindowHandle notifyWindow)
{
    m_strPortInUse = name;
    m_state.ForgetDriveValues();
    m_statistics.Clear();
    RS485ProtocolOne* port = m_registry.OpenSharedPort(name, baud, m_lineFormat.parity, kByteSize,
                                                       StopBitsCode(m_lineFormat.stopBits), lineMode);
    m_state.SetCurrentPort(port);
    if (!m_registry.IsPortOpen(name)) {
        m_state.SetPollRun(0);
        return false;
    }
    port->SetNotifyWindow(notifyWindow);
    m_state.SetRxWindow(notifyWindow);
    m_state.SetBaud(baud);
    m_state.SetLineIsWire(port->IsWire());
    port->SetHangUpHandler([&state = m_state] { state.Wake(); });
    m_state.SetPollRun(1);
    m_worker.Start();
    return true;
}

std::string CDriveLink::WhyNotOpen() const
{
    if (m_strPortInUse.empty())
        return {};
    const RS485ProtocolOne* port = m_registry.Find(m_strPortInUse);
    // A name the registry does not hold has no errno of its own and is told as ENODEV.
    return DescribeOpenError(m_strPortInUse, port ? port->OpenErrno() : ENODEV);
}

void CDriveLink::ReleasePortInUse()
{
    if (m_strPortInUse.empty() || !m_registry.IsPortOpen(m_strPortInUse))
        return;
    IDrivePort* released = m_registry.Find(m_strPortInUse);
    m_registry.ReleaseSharedPort(m_strPortInUse);
    // A shared port can survive the release and then stays current. The old pointer is only
    // compared here, not followed, as its object may be gone.
    if (!m_registry.Find(m_strPortInUse) && m_state.CurrentPort() == released)
        m_state.SetCurrentPort(nullptr);
}

void CDriveLink::TakeDown()
{
    m_scheduler.Halt();
    {
        std::lock_guard<std::mutex> guard(m_rxLock);
        m_receive.DropProvisional();
    }
    m_state.ForgetDriveValues();
    m_state.SetBurstOpen(false);
    m_state.SetBusFree(1);
    m_state.SetGatheredCount(0);
    m_state.SetPollRun(0);
    // A tick may be inside its 100 ms pause: the worker must have left its
    // loop before the port it sends through goes away. The join is the wait.
    m_worker.Join();
    ReleasePortInUse();
}

void CDriveLink::Release()
{
    m_worker.Stop();
    ReleasePortInUse();
    m_ports.clear();
}

bool CDriveLink::PortHungUp() const
{
    const IDrivePort* port = m_state.CurrentPort();
    return port && port->HungUp();
}
