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
    // Bytes handed to the thread and not yet written; a frame beyond this is dropped.
    static constexpr size_t kMaxQueuedTx = 256 * 1024;

    CSerialPort();
    // Stops and joins the read/write thread, then closes the device.
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens `name` (a device path) for exclusive use and creates its EvRXCHAR
    // event. A port already open is stopped, joined and closed first. False
    // when the device cannot be opened or the event cannot be created (the
    // device is then closed again); LastOpenErrno tells why.
    bool OpenPort(const std::string& name);
    bool ConfigurePort(int baud, int parity, int byteSize, int stopBits, int lineMode);
    // Starts the read/write thread; false while one is held, no device is open
    // or the system refuses the thread or its events (LastStartErrno).
    bool StartMonitoring();
    // Asks the thread to stop (it closes the device as it ends); does not wait.
    void StopMonitoring();
    // Waits for the read/write thread to end; no effect when none is held.
    void JoinMonitoring();

    // Hands a copy of the frame to the thread for writing, behind any bytes it
    // has not written yet.
    void QueueTransmit(const uint8_t* data, int length);
    // Writes the frame on the calling thread when the device takes it at once,
    // without waking the read/write thread; what the device does not take is
    // handed to the thread as a copy. False (nothing done) when the port is not
    // monitoring, has hung up or its thread is writing: then QueueTransmit.
    bool TransmitNow(const uint8_t* data, int length);
    // Moves the received bytes into dest (room for kRxBufferSize); returns how
    // many. With `tags`, each byte's send serial (see kUntagged) goes there.
    int TakeReceived(uint8_t* dest, uint32_t* tags = nullptr);
    // Bytes that arrive from now on are tagged with `serial`; those that
    // arrived before, read or still in the system's queue, are not.
    void NoteSend(uint32_t serial);
    // Drops the input buffer and what the driver holds.
    void DiscardReceived();

    // The device hung up; set by the read/write thread, cleared by OpenPort.
    bool HungUp() const { return m_bHungUp.load(); }
    // Runs on the read/write thread once, when the device hangs up.
    void SetHangUpHandler(std::function<void()> handler);
    // Announces each drain on the read/write thread in place of the EvRXCHAR
    // signal (the bytes are in the input buffer when it runs). Once a call to
    // clear it (empty handler) has returned, the handler runs no more. It
    // returns how long (microseconds) the rest of a frame begun will take
    // on the line; the thread looks at the device again only then, and so
    // wakes once for the rest instead of once for each few bytes (0: at once).
    using DrainHandler = std::function<int()>;
    void SetDrainHandler(DrainHandler handler);
    // The longest such pause.
    static constexpr int kMostRestPauseUs = 20000;

    // `error` is the errno of the failed call, 0 when there is none.
    void ReportError(const std::string& text, int error = 0);
    // The most recent reports (at most kMaxReports), oldest first: the call's
    // name, and with the system's reason after it.
    std::vector<std::string> Reports() const;
    std::vector<std::string> ReportsWithReasons() const;

    // errno of the last failed OpenPort, 0 after a successful one.
    int LastOpenErrno() const { return m_nOpenErrno; }
    // errno of the last StartMonitoring that the system refused, 0 after a successful one.
    int LastStartErrno() const { return m_nStartErrno; }
    bool IsOpen() const { return m_hComm.load() >= 0; }
    // The device open is a real line, not the far end of a pseudo-terminal.
    bool IsWire() const { return m_bWire.load(); }
    const std::string& PortName() const { return m_strPortName; }

private:
    void ReadWriteLoop(int fd);
    // Drains what the device holds; false when the device has hung up.
    // `restUs`: what the drain handler said of the rest of the frame.
    bool ReceiveChars(int fd, short revents, int& restUs);
    bool TransmitChars(int fd, bool hungUp);
    // Writes from `written` on until done or the device would block; false on a
    // device error (reported). m_writeLock held.
    bool WriteSome(int fd, const uint8_t* data, size_t length, size_t& written);
    int AnnounceDrain();
    // The tags of `n` bytes just read (m_csRx held); `tags` may be null.
    void TagRead(uint32_t* tags, size_t n);
    // After the system's queue was emptied (m_csRx held).
    void ForgetPendingTags();
    void CloseDevice();

    std::atomic<int> m_hComm{-1};
    std::string m_strPortName;
    uint8_t m_rxBuf[kRxBufferSize] = {};
    uint32_t m_rxTag[kRxBufferSize] = {};
    int m_nRxCount = 0;
    // Sends whose tag starts at a byte not read yet: the system held that many
    // bytes (counted from the first byte the thread ever read) at the send.
    struct TagFrom {
        uint64_t byte;
        uint32_t serial;
    };
    std::deque<TagFrom> m_pendingTags;  // under m_csRx
    uint64_t m_nBytesRead = 0;          // under m_csRx
    uint32_t m_nReadTag = 0;            // the tag of the next byte read; under m_csRx
    std::atomic<bool> m_bWire{false};
    CriticalSection m_csRx;
    std::mutex m_txLock;
    std::vector<uint8_t> m_txFrame;  // bytes handed to the thread, not yet written
    // Held by whoever writes to the device and by CloseDevice: a direct write
    // never meets a closed (or reused) descriptor, and writes never interleave.
    std::mutex m_writeLock;
    std::mutex m_drainLock;
    DrainHandler m_onDrain;  // under m_drainLock
    Thread m_readWriteThread;
    // Null when the system refused them: then the thread does not start.
    std::unique_ptr<Event> m_pEvStop;
    std::unique_ptr<Event> m_pEvWrite;
    int m_nEventErrno = 0;  // why one of them is null
    std::shared_ptr<Event> m_pEvRxChar;
    std::atomic<int32_t> m_bStopped{1};
    int m_nOpenErrno = 0;
    int m_nStartErrno = 0;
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
