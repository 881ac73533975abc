#pragma once
// The process-wide words that the scheduler, the poll worker, the receive
// handling and the connection code share. Each word is read and written whole.
// Writes that can let the poll worker make progress wake it.
#include "link/DrivePort.h"
#include "link/LinkTrace.h"
#include "platform/core/WindowMessages.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The request the scheduler has on the line, as the receive handling needs
// it to recognise the answer: what was asked, how often it went out, and a
// serial that changes with every send (bytes gathered for an earlier send are
// dropped when it changes).
struct InFlightRequest {
    int function = 0;  // 3 or 6; 0 = none ever sent
    int address = 0;
    int value = 0;     // the word written (0..65535), 1 for a read
    int sends = 0;     // 1 for the first send, 2 after one repeat, ...
    uint32_t serial = 0;

    // The eight bytes of the request on the wire, CRC included.
    void Frame(uint8_t out[8]) const;
};

class LinkState {
public:
    // bus-free flag: 1 = no request in flight.
    int32_t BusFree() const { return m_nBusFree.load(); }
    void SetBusFree(int32_t v);
    int32_t InFlightAddress() const { return m_nInFlight.load(); }
    void SetInFlightAddress(int32_t v) { m_nInFlight.store(v); }
    int32_t LinkFlag() const { return m_nLink.load(); }
    void SetLinkFlag(int32_t v) { m_nLink.store(v); }
    // poll-run flag: the poll worker loops while it is 1.
    int32_t PollRun() const { return m_nPollRun.load(); }
    void SetPollRun(int32_t v);
    int32_t GatheredCount() const { return m_nGathered.load(); }
    void SetGatheredCount(int32_t v) { m_nGathered.store(v); }

    // Written by the worker before each send; read whole by the receive handling.
    InFlightRequest Request() const;
    void SetRequest(const InFlightRequest& r);

    // Answers still expected for the request answered last: a request that
    // went out k + 1 times may draw k late answers, which must not be taken
    // for the next request's. Set by the receive handling when it completes
    // an answer, counted down as the late ones arrive; the worker keeps the
    // line quiet while it is above 0 (up to a deadline of its own).
    int32_t StaleAnswers() const { return m_nStale.load(); }
    void SetStaleAnswers(int32_t v);

    // The window that receives value notices (0 = none), and the main window,
    // which alone receives link notices.
    WindowHandle TargetWindow() const { return m_hTarget.load(); }
    void SetTargetWindow(WindowHandle h) { m_hTarget.store(h); }
    WindowHandle MainWindow() const { return m_hMain.load(); }
    void SetMainWindow(WindowHandle h) { m_hMain.store(h); }

    // The port requests go out through and answers come from; null = none.
    IDrivePort* CurrentPort() const { return m_pCurrentPort.load(); }
    void SetCurrentPort(IDrivePort* port) { m_pCurrentPort.store(port); }

    // What the drive sent is forgotten (a lost link, a Disconnect, another
    // port): the receive handling drops its register image when the epoch
    // moves on. Any thread.
    void ForgetDriveValues() { m_nDriveEpoch.fetch_add(1); }
    uint32_t DriveEpoch() const { return m_nDriveEpoch.load(); }

    // In-flight address 0, bus free 1, link 0, poll-run 0, gathered 0; the
    // drive's values forgotten.
    void Reset();

    // Worker side of the wake-up. Take WakeCount() before looking at the state,
    // then WaitForChange(seen, ...) blocks until `ready()` holds, Wake() has been
    // called since `seen` was taken, or `timeout` passed. `ready` runs under the
    // lock that Wake() takes, so no change between the look and the wait is lost.
    uint64_t WakeCount();
    template <class Ready>
    void WaitForChange(uint64_t seen, Ready ready, std::chrono::microseconds timeout);
    // Tells a waiting worker that something changed (a queue, a cursor move, ...).
    void Wake();

private:
    std::atomic<int32_t> m_nBusFree{1};
    std::atomic<int32_t> m_nInFlight{0};
    std::atomic<int32_t> m_nLink{0};
    std::atomic<int32_t> m_nPollRun{0};
    std::atomic<int32_t> m_nGathered{0};
    std::atomic<WindowHandle> m_hTarget{0};
    std::atomic<WindowHandle> m_hMain{0};
    std::atomic<IDrivePort*> m_pCurrentPort{nullptr};
    std::atomic<uint64_t> m_request{0};  // InFlightRequest, packed
    std::atomic<int32_t> m_nStale{0};
    std::atomic<uint32_t> m_nDriveEpoch{0};

    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    uint64_t m_nWakes = 0;  // guarded by m_wakeLock
};

template <class Ready>
void LinkState::WaitForChange(uint64_t seen, Ready ready, std::chrono::microseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_wakeLock);
    m_wake.wait_for(lock, timeout, [&] { return m_nWakes != seen || ready(); });
    LinkTrace::At(LinkTrace::Point::WorkerAwake);
}
