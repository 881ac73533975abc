#pragma once
// The slot table: one pending operation per register address, sent one at a
// time by the poll worker, each answer awaited up to 100 ms, an unanswered
// request repeated up to 10 times, then the link declared lost.
#include "link/DriveRegisters.h"
#include "link/FrameTap.h"
#include "link/LinkEvents.h"
#include "link/LinkPolicy.h"
#include "link/LinkState.h"
#include "link/LinkDelivery.h"
#include "link/Stopwatch.h"
#include "platform/core/Clock.h"
#include "platform/core/WindowMessages.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <utility>

constexpr double kAnswerTimeoutMs = LinkPolicy::kAnswerTimeoutMs;
constexpr int kRepeatPauseMs = LinkPolicy::kRepeatPauseMs;
constexpr int kMaxRetries = LinkPolicy::kMaxRetries;
// A request goes out as soon as the exchange before it is over, with no
// inter-frame wait (an answer is framed by its length). The answers taken are
// provisional until a quiet point proves them (see CReceiveHandler): once the
// table has run empty, or a burst has run for long enough, no new request
// goes out until the burst is committed.

// The scheduler's two phases, as the numbers 0 and 1 read in its state word.
enum class SchedulerPhase : int32_t { Send = 0, Wait = 1 };

class CRegisterScheduler {
public:
    // Requests go out through state.CurrentPort(); the link notice on give-up is
    // posted through `sink` to state.MainWindow().
    CRegisterScheduler(LinkState& state, IClock& clock, IMessageSink& sink);

    // Queueing, on the user-interface thread; both return at once.
    void QueueRead(int address);
    void QueueWrite(int address, int value);  // the low 16 bits of value
    // A whole group at once, under one lock: the worker sees all of it or
    // none, so the order on the line is the cursor's alone (ascending from
    // where it stands), not how fast the queueing thread got to each one.
    void QueueReads(std::span<const int> addresses);
    void QueueWrites(std::span<const std::pair<int, int>> writes);

    // Control, on the user-interface thread.
    void StartAt(int slot);
    void Halt();
    void ClearAll();
    // Takes back the reads queued for `addresses` that have not been answered
    // (a cancelled upload); writes and other reads stay queued, and the
    // request on the line, if one of them, still finishes.
    void DropQueuedReads(std::span<const int> addresses);

    // Completion watch of the uploads: BeginWatch clears the all-done flag and
    // sets the watch; EndWatch clears the watch.
    void BeginWatch();
    void EndWatch();
    bool Watching() const { return m_bWatch.load() != 0; }
    bool AllDone() const { return m_bAllDone.load() != 0; }

    // How long an answer is awaited before the request is repeated (slow
    // drives, radio links). Set before the worker starts. The link may wait
    // longer once it measured a drive to answer later (LinkState).
    void SetAnswerTimeoutMs(double ms) { m_state.SetAnswerTimeoutMs(ms); }
    double AnswerTimeoutMs() const { return m_state.AnswerTimeoutMs(); }

    // Repeats and the loss of the link, reported on the worker's thread: the
    // hook must be safe to call from there.
    void SetEventHook(LinkEventHook hook) { m_eventHook = std::move(hook); }
    // Each request as it goes out (set before the link is opened).
    void SetFrameTap(FrameTap tap) { m_frameTap = std::move(tap); }
    // The quiet points: `commit` proves the burst taken since the last one
    // (the receive handling's CommitIfQuiet, under its lock), `drop` drops it
    // when the link is given up. Called on the worker's thread. Set before
    // the worker starts; without them every answer counts as proven at once.
    using Committer = std::function<CommitResult(int64_t now, int64_t lastSentAt, int64_t& dueAt)>;
    void SetBurstHandling(Committer commit, std::function<void()> drop)
    {
        m_commit = std::move(commit);
        m_drop = std::move(drop);
    }

    // One step of the state machine; poll worker only.
    void Tick();

    // Poll worker only: blocks while no tick can make progress (cursor halted,
    // table empty, or an answer awaited before its deadline), until a queue,
    // StartAt, the freed bus, the cleared poll-run flag or the deadline.
    // `seen` is LinkState::WakeCount() taken before the last Tick.
    void WaitForProgress(uint64_t seen);

    // Read-outs for the screens and tests.
    int Cursor() const { return m_nCursor.load(); }
    SchedulerPhase Phase() const { return static_cast<SchedulerPhase>(m_nState.load()); }
    int State() const { return m_nState.load(); }
    int Retries() const { return m_nRetries.load(); }
    int SlotValue(int address) const;  // -1 = empty
    int SlotFunc(int address) const;   // 0, 3 or 6
    int PendingCount() const;

    LinkState& Link() { return m_state; }

private:
    void Advance(int cursor);  // the cursor as this tick read it
    void QueueLocked(int address, int32_t value, int32_t func);
    // Ends the scan: the table emptied, the link flag cleared, the link notice
    // posted; `value` goes with the event (a latency in ms).
    void GiveUp(LinkEventKind why, int address, int value = 0);
    // A StartAt held back while the answer was awaited: the timed-out request
    // is abandoned and the cursor placed. False when there was none.
    bool TakeDeferredStart();
    // While late answers to the last request may still come: true when the
    // send phase must wait (until the last of them came, or the line has been
    // silent for the state's stale wait).
    bool QuietPeriodHolds();
    // Clock count at which the quiet period ends if nothing more arrives.
    int64_t QuietDeadline() const;
    // A quiet point is due before the next request: the table ran empty, the
    // cursor is halted, or the burst would run past its span.
    bool QuietPointDue(int cursor) const;
    // Commits the burst if the line has been quiet long enough; false while
    // it must stay quiet (or the link is about to be given up).
    bool Commit();
    void CloseBurst();
    // The burst is not proven and goes, with the drive's values.
    void DropBurst();
    int64_t Counts(double ms) const;
    // Every send of an abandoned request may still be answered: no new
    // request until they came or the line was silent for `waitMs`.
    void OweAnswersOf(const InFlightRequest& request, double waitMs);
    // A give-up the receive handling asked for; false when there is none.
    bool TakeGiveUpRequest(int cursor);
    void Report(LinkEventKind kind, int address, int count = 0);
    bool PortGone() const;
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

    LinkEventHook m_eventHook;
    FrameTap m_frameTap;
    Committer m_commit;
    std::function<void()> m_drop;
    static constexpr int64_t kNoDue = INT64_MIN;
    int64_t m_nBurstStart = 0;      // the first send since the last quiet point; poll worker only
    int64_t m_nCommitDue = kNoDue;  // when the open burst may be committed; poll worker only
    uint32_t m_nSerial = 0;         // of the sends; poll worker only
    InFlightRequest m_request;      // the last one sent; poll worker only
};
