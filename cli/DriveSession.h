#pragma once
// A complete drive link without windows: port registry, poll worker, scheduler
// and receive handling, driven by a message loop of its own on the calling
// thread. What ardelctl runs on; tests and benchmarks use it the same way.
#include "link/LinkState.h"
#include "link/OpenErrors.h"
#include "link/PollWorker.h"
#include "link/PortRegistry.h"
#include "link/ReceiveHandler.h"
#include "link/RegisterScheduler.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageBox.h"
#include "platform/core/WindowMessages.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

class CDriveSession {
public:
    enum class Result { Ok, NoAnswer, CrcError, Mismatch, NotOpen };

    CDriveSession();
    // Stops the worker (joined) before the port is released.
    ~CDriveSession();
    CDriveSession(const CDriveSession&) = delete;
    CDriveSession& operator=(const CDriveSession&) = delete;

    // Opens the port; on failure `why` says why in words a user can act on.
    bool Open(const std::string& path, int baud, int lineMode, std::string& why);

    // The link check: a read of register 128.
    Result CheckLink();
    // Reads the registers; values[i] belongs to addresses[i].
    Result Read(const std::vector<int>& addresses, std::vector<int>& values);
    // Writes, then reads back into readBack; Mismatch when the drive does not hold a value.
    Result Write(const std::vector<std::pair<int, int>>& writes, std::vector<int>& readBack);

    int CrcErrors() const { return m_nCrcErrors.load(); }
    LinkState& State() { return m_state; }
    CRegisterScheduler& Scheduler() { return m_scheduler; }
    RS485ProtocolOne* Port() { return m_pPort; }

    // Bounded wait for one answer round: this long without a message ends it.
    static constexpr int kIdleLimitMs = 5000;
    static constexpr int kPumpSliceMs = 5;

private:
    static constexpr WindowHandle kWindow = 1;

    // Handles messages until `done()` holds; false when the link was lost, a CRC
    // error was shown, or nothing arrived for kIdleLimitMs.
    template <class Done>
    Result Pump(Done done);
    void Close();

    RecordingSink m_sink;
    LinkState m_state;
    CRegisterScheduler m_scheduler;
    CPortRegistry m_registry;
    PollWorkerThread m_worker;
    CReceiveHandler m_receive;
    RS485ProtocolOne* m_pPort = nullptr;
    std::string m_strPath;

    std::vector<std::pair<int, int>> m_values;  // value notices of the current round
    bool m_bLinkNotice = false;
    std::atomic<int> m_nCrcErrors{0};
    int m_nCrcSeen = 0;
    MessageBoxHandler m_previousBox;
};
