#pragma once
#include "link/LineFormat.h"
// Serves a SimDrive on a pseudo-terminal or a serial device: one thread that
// frames the requests, asks the drive, applies the injected faults and paces the
// answers. It sleeps in one poll() while nothing happens.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <vector>
#include <mutex>
#include <string>

#include "platform/core/Event.h"
#include "platform/core/Thread.h"
#include "sim/RtuRequestFramer.h"
#include "sim/SimDrive.h"
#include "sim/SimFaults.h"

class SimDriveServer {
public:
    explicit SimDriveServer(SimDrive& drive);
    ~SimDriveServer();  // Stop()
    SimDriveServer(const SimDriveServer&) = delete;
    SimDriveServer& operator=(const SimDriveServer&) = delete;

    // The line is chosen before Start(); while serving both refuse.
    std::string OpenPty();  // new pty; returns its slave path, "" on failure
    bool OpenDevice(const std::string& path, int baud, const LineFormat& format = {});
    void SetWirePacing(int baud);  // 0 = off (default)
    // Inter-frame silence; 0 (default) takes 3.5 characters at the line rate, at least 2 ms.
    void SetFrameSilenceMs(int ms);
    // Requests are heard only while the line is set to `baud` (0, the
    // default: at any rate). On a pseudo-terminal the rate the other side set
    // stands for the wire's: at another one the drive would hear only noise.
    void SetListenBaud(int baud);
    // Requests are heard only while the line is set to these stop bits (on a
    // pseudo-terminal, as the other side set them; a pseudo-terminal keeps no
    // parity, so that is not told); unset (the default): in any format.
    void SetListenFormat(const LineFormat& format);
    SimFaults& Faults();
    void Start();   // serving thread
    void Stop();    // ends and joins it; idempotent
    void HangUp();  // closes the line: the other side sees a hang-up
    uint64_t AnswersSent() const;
    // Times the serving thread woke from its wait; flat while the line is idle.
    uint64_t Wakeups() const;

private:
    struct PendingAnswer {
        std::vector<uint8_t> bytes;
        int64_t dueNs;
    };
    // What the serving thread keeps between its steps.
    struct ServeState {
        RtuRequestFramer framer;
        std::deque<PendingAnswer> pending;  // in the order they go out (by due time)
        int64_t busyUntilNs = 0;            // the drive's own last answer: the next comes after it
        std::vector<uint8_t> outbox;        // bytes due, not yet written
        bool lineUp = false;
    };

    void Serve();
    // The steps of one turn of Serve: a hang-up asked for, the answers that
    // are due, the write, the wait, the read.
    bool TakeHangUpRequest(ServeState& st);
    void ReleaseDue(ServeState& st, int64_t now);
    void WriteOutbox(ServeState& st);
    int WaitForWork(ServeState& st, int64_t now, short& lineEvents);
    void ReadLine(ServeState& st);
    // The answer to one request frame, with the faults applied, queued for its time.
    void Respond(ServeState& st, const RtuFrame& frame, int64_t now);
    void CloseLine();
    int64_t SilenceNs() const;
    static void Schedule(ServeState& st, std::vector<uint8_t> bytes, int64_t due);

    SimDrive& m_drive;
    SimFaults m_faults;
    int m_fd = -1;       // pty master or device
    int m_slaveFd = -1;  // kept open so the master never sees the client's close
    int m_deviceBaud = 0;
    std::atomic<int> m_paceBaud{0};
    std::atomic<int> m_silenceMs{0};
    std::atomic<int> m_listenBaud{0};
    std::atomic<bool> m_bListenFormat{false};
    std::atomic<int> m_listenStopBits{1};
    std::atomic<uint64_t> m_answers{0};
    std::atomic<uint64_t> m_wakeups{0};

    Event m_wake;
    std::atomic<bool> m_stop{false};
    std::mutex m_control;
    std::condition_variable m_hungUp;
    bool m_running = false;
    bool m_hangUpRequested = false;
    Thread m_thread;
};
