#pragma once
// The slot table: one pending operation per register address, sent one at a
// time by the poll worker, each answer awaited up to 100 ms, an unanswered
// request repeated up to 10 times, then the link declared lost.
#include "link/DriveRegisters.h"
#include "link/LinkState.h"
#include "link/Stopwatch.h"
#include "platform/core/Clock.h"
#include "platform/core/WindowMessages.h"

#include <atomic>
#include <cstdint>
#include <mutex>

constexpr double kAnswerTimeoutMs = 100.0;
constexpr int kRepeatPauseMs = 100;
constexpr int kMaxRetries = 10;

class CRegisterScheduler {
public:
    // Requests go out through state.CurrentPort(); the link notice on give-up is
    // posted through `sink` to state.MainWindow().
    CRegisterScheduler(LinkState& state, IClock& clock, IMessageSink& sink);

    // Queueing, on the user-interface thread; both return at once.
    void QueueRead(int address);
    void QueueWrite(int address, int value);  // the low 16 bits of value

    // Control, on the user-interface thread.
    void StartAt(int slot);
    void Halt();
    void ClearAll();

    // Completion watch of the uploads: BeginWatch clears the all-done flag and
    // sets the watch; EndWatch clears the watch.
    void BeginWatch();
    void EndWatch();
    bool Watching() const { return m_bWatch.load() != 0; }
    bool AllDone() const { return m_bAllDone.load() != 0; }

    // One step of the state machine; poll worker only.
    void Tick();

    // Poll worker only: blocks while no tick can make progress (cursor halted,
    // table empty, or an answer awaited before its deadline), until a queue,
    // StartAt, the freed bus, the cleared poll-run flag or the deadline.
    // `seen` is LinkState::WakeCount() taken before the last Tick.
    void WaitForProgress(uint64_t seen);

    // Read-outs for the screens and tests.
    int Cursor() const { return m_nCursor.load(); }
    int State() const { return m_nState.load(); }
    int Retries() const { return m_nRetries.load(); }
    int SlotValue(int address) const;  // -1 = empty
    int SlotFunc(int address) const;   // 0, 3 or 6
    int PendingCount() const;

    LinkState& Link() { return m_state; }

private:
    void Advance(int cursor);  // the cursor as this tick read it
    bool SlotInRange(int address) const { return address >= 0 && address < kRegisterCount; }

    LinkState& m_state;
    IClock& m_clock;
    IMessageSink& m_sink;

    std::atomic<int32_t> m_nState{0};
    std::atomic<int32_t> m_nCursor{-1};
    mutable std::mutex m_slotLock;  // a slot's value and function change together
    int32_t m_nValue[kRegisterCount];
    int32_t m_nFunc[kRegisterCount];
    int32_t m_nPending = 0;  // slots whose value is not -1; under m_slotLock
    // Queueings per slot (under m_slotLock), and the count the last send phase
    // saw under the cursor (poll worker only): Advance empties the slot only if
    // nothing was queued onto it since.
    uint32_t m_nQueued[kRegisterCount] = {};
    uint32_t m_nSentQueued = 0;
    CStopwatch m_timer;
    std::atomic<int32_t> m_nRetries{0};
    std::atomic<int32_t> m_bAllDone{0};
    std::atomic<int32_t> m_bWatch{0};
    // A StartAt that came while a request awaited its answer: the worker places
    // the cursor there when it next frees the bus.
    static constexpr int32_t kNoStart = -2;
    std::atomic<int32_t> m_nDeferredStart{kNoStart};
};
