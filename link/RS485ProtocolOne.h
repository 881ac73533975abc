#pragma once
// The protocol object of one serial port: embeds the port, runs the protocol
// thread that announces received bytes (WM_RX_DATA) and passes frames on.
// While the protocol thread runs, the two hand-offs that need no waiting are
// made directly instead of through it: SendFrame writes the frame on the
// sender's thread when the device takes it at once, and the port's thread
// posts WM_RX_DATA itself after each drain. Anything else (a frame the device
// would block on, a frame while the port's thread writes) takes the thread's
// way. Once the protocol thread has ended, neither direct way is taken.
// An owner without a window gives a receive function instead: the port's
// thread (or the protocol thread) then calls it where it would post WM_RX_DATA.
// A failed start is a false Started() with its errno; a wait of the protocol
// thread that fails ends the thread and shows its box through the function
// the owner gave (SetMessageBox), on the protocol thread.
#include "link/DrivePort.h"
#include "link/LinkTexts.h"
#include "link/SerialPort.h"
#include "platform/core/Event.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Thread.h"
#include "platform/core/WindowMessages.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Called on the port's threads when bytes arrived, in place of WM_RX_DATA;
// returns how many more bytes the frame begun needs (0: none, or not known).
using ReceiveFunction = std::function<int()>;

class RS485ProtocolOne : public IDrivePort {
public:
    // Opens, configures and starts the port and the protocol thread at once.
    // `messageBox` shows the protocol thread's boxes; a `receiver` takes the
    // byte notices (empty: WM_RX_DATA is posted to the notify window).
    RS485ProtocolOne(const std::string& name, int baud, int parity, int byteSize, int stopBits, int lineMode,
                     IMessageSink& sink, MessageBoxFunction messageBox = ShowMessageBox, ReceiveFunction receiver = {});
    ~RS485ProtocolOne() override;

    bool Started() const { return m_bStarted; }
    // Tries the start again, with these settings, after a failed one; returns the new result.
    bool Restart(int baud, int parity, int byteSize, int stopBits, int lineMode);
    // errno of the last failed start (0 when none): why the device could not
    // be opened, or why the system refused an event or thread for it.
    int OpenErrno() const;
    // Shows the protocol thread's boxes from now on; an empty function
    // restores ShowMessageBox. Any thread.
    void SetMessageBox(MessageBoxFunction messageBox);

    void SetNotifyWindow(WindowHandle hWnd) { m_hNotifyWnd.store(hWnd); }
    void SendFrame(uint8_t* data, int length) override;
    int TakeReceived(uint8_t* dest) override { return m_port.TakeReceived(dest); }
    int TakeReceived(uint8_t* dest, uint32_t* tags) override { return m_port.TakeReceived(dest, tags); }
    void NoteSend(uint32_t serial) override { m_port.NoteSend(serial); }
    void DiscardReceived() override { m_port.DiscardReceived(); }
    bool HungUp() const override { return m_port.HungUp(); }
    bool IsWire() const override { return m_port.IsWire(); }
    // Runs on the port's thread when the device hangs up (to wake the link at once).
    void SetHangUpHandler(std::function<void()> handler) { m_port.SetHangUpHandler(std::move(handler)); }

    const std::string& Name() const { return m_strPortName; }
    int Baud() const { return m_nBaud; }  // as last opened or restarted
    int UseCount() const { return m_nUseCount; }
    void AddUser() { ++m_nUseCount; }
    int DropUser() { return --m_nUseCount; }

    CSerialPort& Port() { return m_port; }

    // For tests of the failure path: the protocol thread's next wait fails as
    // a broken wait would. Received bytes do not wake that thread (the port's
    // thread announces them), so the seam wakes it itself.
    void FailNextWait()
    {
        m_bFailNextWait.store(true);
        if (m_pEvStop)
            m_pEvStop->Set();
    }

private:
    bool StartProtocol();
    bool StopProtocol();
    void ProtocolLoop();
    // The time the rest of a frame begun takes on the line (microseconds).
    int AnnounceReceived();
    void ShowBox(const char* text);
    // Holds the link's CPU (LinkAffinity) while the threads run; user-interface thread.
    void HoldLinkCpu(bool hold);

    CSerialPort m_port;
    std::string m_strPortName;
    int m_nBaud, m_nParity, m_nByteSize, m_nStopBits, m_nLineMode;
    IMessageSink& m_sink;
    const ReceiveFunction m_receiver;  // set before the threads start
    Thread m_thread;
    // Null when the system refused them: then the start fails.
    std::unique_ptr<Event> m_pEvStop;
    std::unique_ptr<Event> m_pEvSend;
    int m_nEventErrno = 0;  // why one of them is null
    int m_nStartErrno = 0;  // the system's refusal of the last start, beyond the device's open
    std::mutex m_boxLock;
    MessageBoxFunction m_messageBox;  // under m_boxLock
    std::shared_ptr<Event> m_pEvRxChar;
    std::atomic<int32_t> m_bRunning{0};
    int m_nUseCount = 0;
    std::atomic<WindowHandle> m_hNotifyWnd{0};
    std::mutex m_txLock;
    std::vector<uint8_t> m_txBuf;     // the last frame handed to SendFrame
    std::vector<uint8_t> m_txQueued;  // frames waiting for the protocol thread, in order; under m_txLock
    std::atomic<bool> m_bLoopAlive{false};
    bool m_bStarted = false;
    bool m_bHoldsLinkCpu = false;
    std::atomic<bool> m_bFailNextWait{false};
};
