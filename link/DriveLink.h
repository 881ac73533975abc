#pragma once
// The drive link: one object owning everything between the screens (or
// ardelctl's session) and the line: the link state, the scheduler, the port
// registry, the poll worker, the receive handling and the screens' view of it,
// and the steps that bring a port up and take it down. Members go in reverse
// order, so the worker is joined before the ports it sends through go away.
// Its owner runs it from one thread (the user-interface thread, or the
// session's), except for what the worker and the port threads do inside.
// Answers are handled on the link's own threads: the port's thread takes the
// bytes as they come and frees the bus for the worker, and the worker proves
// each burst at its quiet point, both under ReceiveLock(). What was proven
// reaches the owner's thread as WM_LINK_DELIVER, posted to the window the
// port was opened for; the owner hands it to OnMessage (or Deliver).
#include "link/DriveRegisters.h"
#include "link/FrameTap.h"
#include "link/LineFormat.h"
#include "link/LinkStatistics.h"
#include "link/LinkState.h"
#include "link/PollWorker.h"
#include "link/PortRegistry.h"
#include "link/ReceiveHandler.h"
#include "link/RegisterScheduler.h"
#include "link/ScreenLink.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageBox.h"
#include "platform/core/WindowMessages.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CDriveLink {
public:
    explicit CDriveLink(IMessageSink& sink, IClock& clock = SteadyClock::Instance());
    // Release(): the worker joined, the port in use released.
    ~CDriveLink();
    CDriveLink(const CDriveLink&) = delete;
    CDriveLink& operator=(const CDriveLink&) = delete;

    LinkState& State() { return m_state; }
    const LinkState& State() const { return m_state; }
    CRegisterScheduler& Scheduler() { return m_scheduler; }
    CPortRegistry& Registry() { return m_registry; }
    const CPortRegistry& Registry() const { return m_registry; }
    PollWorkerThread& Worker() { return m_worker; }
    CReceiveHandler& Receive() { return m_receive; }
    const CReceiveHandler& Receive() const { return m_receive; }
    // What the screens use of the link.
    IScreenLink& Screens() { return m_screens; }

    // Handles what the current port received, under ReceiveLock(): what the
    // port's thread does as bytes arrive. Returns the bytes the answer begun
    // still needs (0: none begun, or its length not known yet).
    int ReceiveNow();
    // On the owner's thread: the link's messages (WM_LINK_DELIVER); true
    // when `message` was one.
    bool OnMessage(uint32_t message) { return m_receive.OnMessage(message); }
    // On the owner's thread: what the line proved, and the link's events, handed on.
    void Deliver() { m_receive.Deliver(); }
    std::mutex& ReceiveLock() const { return m_rxLock; }
    // How often ReceiveNow ran: the line's sign of life where no WM_RX_DATA comes.
    uint64_t ReceiveCount() const { return m_nReceived.load(); }
    // The boxes the link shows ("Data validation errors", the protocol
    // thread's) go to `messageBox`; an empty one puts ShowMessageBox back.
    void SetMessageBox(const MessageBoxFunction& messageBox);
    // Every request sent and answer received goes to `tap` too (see
    // FrameTap.h); set before the link is opened.
    void SetFrameTap(const FrameTap& tap) { m_tap = tap; }
    // What crossed the line since the port in use was opened.
    const CLinkStatistics& Statistics() const { return m_statistics; }
    // The name of the port last opened.
    const std::string& PortInUse() const { return m_strPortInUse; }
    // The character format the next port opened is set to (8N1 unless set).
    void SetLineFormat(const LineFormat& format) { m_lineFormat = format; }
    const LineFormat& Format() const { return m_lineFormat; }

    // The port list: names put first (command line, demo drive), then the
    // port that connected last time (remembered settings) when the machine
    // lists it, then the machine's serial ports, each device once.
    void SetPreferredPorts(std::vector<std::string> names) { m_preferredPorts = std::move(names); }
    const std::vector<std::string>& PreferredPorts() const { return m_preferredPorts; }
    void SetRememberedPort(std::string name) { m_rememberedPort = std::move(name); }
    const std::string& RememberedPort() const { return m_rememberedPort; }
    // Lists the ports as above; returns how many names it holds. With
    // ARDEL_NO_SYSTEM_PORTS set in the environment only the preferred names
    // are listed.
    int ListPorts();
    // The same with the machine's ports given.
    int ListPorts(const std::vector<std::string>& systemPorts);
    // Lists the ports anew, keeping the selection on the port in use; a port
    // in use that is no longer found stays listed.
    void RefreshPorts();
    const std::vector<std::string>& Ports() const { return m_ports; }
    int SelectedPort() const { return m_nSelectedPort; }
    void SelectPort(int index) { m_nSelectedPort = index; }
    // The selected entry's name; empty when the selection is not in the list.
    std::string SelectedPortName() const;

    // Opens (or shares) list entry `index` with `baud` 8N1 and `lineMode` and
    // makes it the selected port; see OpenPort.
    bool OpenListed(int index, int baud, int lineMode, WindowHandle notifyWindow);
    // Opens (or shares) the port `name`: it becomes the current port either
    // way and the drive's values are forgotten. On success `notifyWindow`
    // receives the port's byte notices, the poll-run flag is set and the
    // worker started; a pulled adapter then ends the wait for an answer at
    // once. A port that did not open stays registered: a later open retries it.
    bool OpenPort(const std::string& name, int baud, int lineMode, WindowHandle notifyWindow);
    // Why the last port opened did not open, in words a user can act on.
    std::string WhyNotOpen() const;

    // Takes the link to the port in use down: Halt, the drive's values
    // forgotten, bus free, gathered count 0, poll-run flag 0, the worker
    // joined, then the port released if it had opened. The link flag stays.
    void TakeDown();
    // At the end: the worker joined, the port in use released, the list emptied.
    void Release();

    // The port in use went away (its device hung up).
    bool PortHungUp() const;

private:
    void ReleasePortInUse();

    // First: the link's threads feed them until the worker and the ports are gone.
    CLinkStatistics m_statistics;
    FrameTap m_tap;
    LinkState m_state;
    CRegisterScheduler m_scheduler;
    // Before the ports and the worker, whose threads may use them.
    mutable std::mutex m_rxLock;
    std::atomic<uint64_t> m_nReceived{0};
    CReceiveHandler m_receive;
    CPortRegistry m_registry;
    PollWorkerThread m_worker;
    CScreenLink m_screens;

    std::vector<std::string> m_ports;
    int m_nSelectedPort = 0;
    std::vector<std::string> m_preferredPorts;
    std::string m_rememberedPort;
    LineFormat m_lineFormat;
    std::string m_strPortInUse;  // the name last opened
};
