#pragma once
// One open serial device and its read/write thread. The thread waits at once
// for a stop request, received bytes and a frame to write; received bytes go
// into the input buffer and are announced through the EvRXCHAR named event
// (port name + "EV_RXCHAR"). Failures go to ReportError and are never shown.
#include "link/DrivePort.h"
#include "platform/core/CriticalSection.h"
#include "platform/core/Event.h"
#include "platform/core/Thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CSerialPort {
public:
    static constexpr size_t kMaxReports = 64;

    CSerialPort();
    // Stops and joins the read/write thread, then closes the device.
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens `name` (a device path) for exclusive use and creates its EvRXCHAR
    // event. A port already open is stopped, joined and closed first. Throws
    // KitError when the event cannot be created.
    bool OpenPort(const std::string& name);
    bool ConfigurePort(int baud, int parity, int byteSize, int stopBits, int lineMode);
    // Starts the read/write thread; false while one is held or no device is open.
    bool StartMonitoring();
    // Asks the thread to stop (it closes the device as it ends); does not wait.
    void StopMonitoring();
    // Waits for the read/write thread to end; no effect when none is held.
    void JoinMonitoring();

    // Hands a copy of the frame to the thread for writing.
    void QueueTransmit(const uint8_t* data, int length);
    // Moves the received bytes into dest (room for kRxBufferSize); returns how many.
    int TakeReceived(uint8_t* dest);
    // Drops the input buffer and what the driver holds.
    void DiscardReceived();

    // The device hung up; set by the read/write thread, cleared by OpenPort.
    bool HungUp() const { return m_bHungUp.load(); }
    // Runs on the read/write thread once, when the device hangs up.
    void SetHangUpHandler(std::function<void()> handler);

    // `error` is the errno of the failed call, 0 when there is none.
    void ReportError(const std::string& text, int error = 0);
    // The most recent reports (at most kMaxReports), oldest first: the call's
    // name, and with the system's reason after it.
    std::vector<std::string> Reports() const;
    std::vector<std::string> ReportsWithReasons() const;

    // errno of the last failed OpenPort, 0 after a successful one.
    int LastOpenErrno() const { return m_nOpenErrno; }
    bool IsOpen() const { return m_hComm.load() >= 0; }
    const std::string& PortName() const { return m_strPortName; }

private:
    void ReadWriteLoop(int fd);
    // Drains what the device holds; false when the device has hung up.
    bool ReceiveChars(int fd, short revents);
    bool TransmitChars(int fd, bool hungUp);
    void CloseDevice();

    std::atomic<int> m_hComm{-1};
    std::string m_strPortName;
    uint8_t m_rxBuf[kRxBufferSize] = {};
    int m_nRxCount = 0;
    CriticalSection m_csRx;
    std::mutex m_txLock;
    std::vector<uint8_t> m_txFrame;
    Thread m_readWriteThread;
    Event m_evStop;
    Event m_evWrite;
    std::shared_ptr<Event> m_pEvRxChar;
    std::atomic<int32_t> m_bStopped{1};
    int m_nOpenErrno = 0;
    std::atomic<bool> m_bHungUp{false};
    std::mutex m_hangUpLock;
    std::function<void()> m_onHangUp;

    struct Report {
        std::string text;
        int error;
    };
    mutable std::mutex m_reportLock;
    std::deque<Report> m_reports;
};
