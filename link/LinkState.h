#pragma once
// The process-wide words that the scheduler, the poll worker, the receive
// handling and the connection code share. Each word is read and written whole.
// Writes that can let the poll worker make progress wake it.
#include "link/DrivePort.h"
#include "link/DriveRegisters.h"
#include "link/LinkPolicy.h"
#include "link/LinkTrace.h"
#include "platform/core/Clock.h"
#include "platform/core/WindowMessages.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The request the scheduler has on the line, as the receive handling needs
// it to recognise the answer: what was asked, how often it went out, and the
// serials of its sends. Every send has a serial of its own, one more than the
// send before; the sends of one request (the first and its repeats) have the
// serials firstSerial to serial. The port tags received bytes with them.
struct InFlightRequest {
    int slave = kSlaveAddress;  // the drive's address it went to
    int function = 0;           // 3 or 6; 0 = none ever sent
    int address = 0;
    int value = 0;             // the word written (0..65535), 1 for a read
    int sends = 0;             // 1 for the first send, 2 after one repeat, ...
    uint32_t serial = 0;       // of the latest send
    uint32_t firstSerial = 0;  // of the first send
    int64_t firstSentAt = 0;   // clock count of the first send
    int64_t lastSentAt = 0;    // ... and of the latest

    // The eight bytes of the request on the wire, CRC included.
    void Frame(uint8_t out[8]) const;
};

// Why the link must be given up although the drive answers (set by the
// receive handling, carried out by the scheduler).
enum class GiveUpReason : int32_t {
    None = 0,
    DuplicateAnswer = 1,    // an answer came that no send was waiting for
    LateAfterWriteOff = 2,  // ... after the link had stopped waiting for a late one
    TooSlow = 3,            // the drive answers later than the time-out can be stretched
    TooSoon = 4,            // an answer came sooner after its request than the drive answers
    TwoDrives = 5,          // a second answer to the link check
};

class LinkState {
public:
    // The drive's Modbus address (1 to 247, default 1): every request goes to
    // it and only its answers are taken. An address outside leaves it as it is.
    static constexpr int kMinSlave = 1;
    static constexpr int kMaxSlave = 247;
    void SetSlaveAddress(int address);
    int SlaveAddress() const { return m_nSlave.load(); }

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

    // The clock of the scheduler, which the receive handling measures with.
    void SetClock(IClock* clock) { m_pClock.store(clock); }
    IClock* Clock() const { return m_pClock.load(); }

    // Answers still expected for sends of the request answered last: a request
    // that went out k + 1 times may draw k late answers, which must not be
    // taken for the next request's. Set by the receive handling when it
    // completes an answer, counted down as the late ones arrive (and set by
    // the give-up to every send of its request); no new request goes out
    // while it is above 0, until the line has been silent for StaleWaitMs().
    int32_t StaleAnswers() const { return m_nStale.load(); }
    void SetStaleAnswers(int32_t v);
    // Counts one late answer off; false when none was expected.
    bool TakeStaleAnswer();
    double StaleWaitMs() const { return m_dStaleWaitMs.load(); }
    void SetStaleWaitMs(double ms) { m_dStaleWaitMs.store(ms); }
    // The worker stopped waiting for late answers that never came: one that
    // still comes is no longer counted off.
    bool WroteOff() const { return m_bWroteOff.load(); }
    void SetWroteOff(bool v) { m_bWroteOff.store(v); }

    // Clock count of the last delivery of received bytes.
    // Clock count of the last bytes received; kNeverReceived before any.
    static constexpr int64_t kNeverReceived = INT64_MIN / 4;
    int64_t LastReceiveAt() const { return m_nLastRx.load(); }
    void SetLastReceiveAt(int64_t at) { m_nLastRx.store(at); }

    // The line's baud rate, which the wire times of the quiet window follow.
    int Baud() const { return m_nBaud.load(); }
    void SetBaud(int baud) { m_nBaud.store(baud > 0 ? baud : kDefaultBaud); }
    // The port is a real line (not a pseudo-terminal): an answer cannot end
    // sooner after its request than both frames take on the wire.
    bool LineIsWire() const { return m_bWire.load(); }
    void SetLineIsWire(bool wire) { m_bWire.store(wire); }
    // A request whose answer fails its CRC is sent again, as one that got no
    // answer is (within the same repeats), instead of being dropped; the
    // damaged answer is still reported. For the command-line tool, whose
    // commands need every value they ask for.
    bool RepeatsDamagedAnswers() const { return m_bRepeatDamaged.load(); }
    void SetRepeatsDamagedAnswers(bool repeat) { m_bRepeatDamaged.store(repeat); }
    // The window the link's owner runs on: the port announces received bytes
    // there, and proven values are delivered there (WM_LINK_DELIVER).
    WindowHandle RxWindow() const { return m_hRx.load(); }
    void SetRxWindow(WindowHandle h) { m_hRx.store(h); }
    // Answers were taken since the last quiet point: their values are not
    // proven yet (see CReceiveHandler). Set by the worker as it sends, cleared
    // when the burst is committed or dropped.
    bool BurstOpen() const { return m_bBurstOpen.load(); }
    void SetBurstOpen(bool open) { m_bBurstOpen.store(open); }
    // The quiet window the receive handling asks for now (ms), so that the
    // worker ends a burst in time for a quiet point every
    // LinkPolicy::kQuietPointEveryMs.
    double QuietWindowMs() const { return m_dQuietMs.load(); }
    void SetQuietWindowMs(double ms) { m_dQuietMs.store(ms); }
    // The burst holds as many answers as it may before its quiet point (the
    // receive handling decides; the worker then sends nothing more).
    bool BurstFull() const { return m_bBurstFull.load(); }
    void SetBurstFull(bool full) { m_bBurstFull.store(full); }

    // How long an answer is awaited before its request is repeated: the time-out
    // set, or the longer one the receive handling measured a slow drive to need.
    void SetAnswerTimeoutMs(double ms);
    double SetTimeoutMs() const { return m_dTimeoutMs.load(); }
    void SetAdaptedTimeoutMs(double ms) { m_dAdaptedMs.store(ms); }
    double AnswerTimeoutMs() const;

    // The receive handling asks the scheduler to give the link up (the
    // first reason asked for stays until the scheduler took it); `value` is
    // the latency in ms for TooSlow.
    void RequestGiveUp(GiveUpReason why, int value = 0);
    GiveUpReason GiveUpRequested() const { return static_cast<GiveUpReason>(m_nGiveUp.load()); }
    int GiveUpValue() const { return m_nGiveUpValue.load(); }
    void ClearGiveUpRequest() { m_nGiveUp.store(0); }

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
    // drive's values forgotten. The slave address and the time-out stay.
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
    std::atomic<int> m_nSlave{kSlaveAddress};
    std::atomic<int32_t> m_nBusFree{1};
    std::atomic<int32_t> m_nInFlight{0};
    std::atomic<int32_t> m_nLink{0};
    std::atomic<int32_t> m_nPollRun{0};
    std::atomic<int32_t> m_nGathered{0};
    std::atomic<WindowHandle> m_hTarget{0};
    std::atomic<WindowHandle> m_hMain{0};
    std::atomic<IDrivePort*> m_pCurrentPort{nullptr};
    mutable std::mutex m_requestLock;
    InFlightRequest m_request;  // under m_requestLock
    std::atomic<IClock*> m_pClock{nullptr};
    std::atomic<int32_t> m_nStale{0};
    std::atomic<double> m_dStaleWaitMs{0.0};
    std::atomic<bool> m_bWroteOff{false};
    std::atomic<int64_t> m_nLastRx{kNeverReceived};
    std::atomic<int> m_nBaud{kDefaultBaud};
    std::atomic<WindowHandle> m_hRx{0};
    std::atomic<bool> m_bWire{false};
    std::atomic<bool> m_bRepeatDamaged{false};
    std::atomic<bool> m_bBurstOpen{false};
    std::atomic<bool> m_bBurstFull{false};
    std::atomic<double> m_dQuietMs{100.0};
    std::atomic<double> m_dTimeoutMs{LinkPolicy::kAnswerTimeoutMs};
    std::atomic<double> m_dAdaptedMs{0.0};
    std::atomic<int32_t> m_nGiveUp{0};
    std::atomic<int32_t> m_nGiveUpValue{0};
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
