#include "link/RegisterScheduler.h"

#include "link/ModbusFrames.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr int32_t kEmpty = -1;
constexpr int32_t kReadMarker = 1;
// Nothing to do until someone wakes the worker; the bound only keeps the
// arithmetic of the wait finite.
constexpr std::chrono::microseconds kIdleWait = std::chrono::hours(1);

}  // namespace

CRegisterScheduler::CRegisterScheduler(LinkState& state, IClock& clock, IMessageSink& sink)
    : m_state(state), m_clock(clock), m_sink(sink), m_timer(clock)
{
    m_state.SetClock(&clock);
    std::fill(std::begin(m_nValue), std::end(m_nValue), kEmpty);
    std::fill(std::begin(m_nFunc), std::end(m_nFunc), 0);
}

void CRegisterScheduler::QueueLocked(int address, int32_t value, int32_t func)
{
    if (!SlotInRange(address))
        return;
    if (m_nValue[address] == kEmpty)
        ++m_nPending;
    m_nValue[address] = value;
    m_nFunc[address] = func;
    ++m_nQueued[address];
}

namespace {

int32_t WriteWord(int value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}

}  // namespace

void CRegisterScheduler::QueueRead(int address)
{
    QueueReads(std::span<const int>(&address, 1));
}

void CRegisterScheduler::QueueWrite(int address, int value)
{
    const std::pair<int, int> write{address, value};
    QueueWrites(std::span<const std::pair<int, int>>(&write, 1));
}

void CRegisterScheduler::QueueReads(std::span<const int> addresses)
{
    {
        std::lock_guard<std::mutex> guard(m_slotLock);
        for (int address : addresses)
            QueueLocked(address, kReadMarker, kFuncReadHolding);
    }
    m_state.Wake();
}

void CRegisterScheduler::QueueWrites(std::span<const std::pair<int, int>> writes)
{
    {
        std::lock_guard<std::mutex> guard(m_slotLock);
        for (auto [address, value] : writes)
            QueueLocked(address, WriteWord(value), kFuncWriteSingle);
    }
    m_state.Wake();
}

void CRegisterScheduler::StartAt(int slot)
{
    // A slot outside the table would index past it; such a start halts instead.
    const int target = SlotInRange(slot) ? slot : -1;
    bool freeBus = false;
    {
        // Decided under the lock of the send phase: no request can go out
        // between the look at the bus and the move of the cursor.
        std::lock_guard<std::mutex> guard(m_slotLock);
        if (m_state.BusFree() == 0 && m_nCursor.load() >= 0) {
            // A request awaits its answer. Freeing the bus now would put a
            // second request on the line and the two answers would run
            // together; the worker places the cursor when it frees the bus.
            m_nDeferredStart.store(target);
        } else {
            m_nDeferredStart.store(kNoStart);
            m_nCursor.store(target);
            m_nState.store(0);
            freeBus = m_state.BusFree() == 0;  // left taken by a halted request
        }
    }
    if (freeBus)
        m_state.SetBusFree(1);
    m_state.Wake();
}

void CRegisterScheduler::Halt()
{
    m_nDeferredStart.store(kNoStart);
    m_nState.store(0);
    m_nCursor.store(-1);
    m_nRetries.store(0);
    m_state.Wake();
}

void CRegisterScheduler::ClearAll()
{
    {
        std::lock_guard<std::mutex> guard(m_slotLock);
        std::fill(std::begin(m_nValue), std::end(m_nValue), kEmpty);
        std::fill(std::begin(m_nFunc), std::end(m_nFunc), 0);
        m_nPending = 0;
    }
    m_state.Wake();
}

void CRegisterScheduler::DropQueuedReads(std::span<const int> addresses)
{
    {
        std::lock_guard<std::mutex> guard(m_slotLock);
        for (int address : addresses) {
            if (!SlotInRange(address) || m_nValue[address] == kEmpty || m_nFunc[address] != kFuncReadHolding)
                continue;
            m_nValue[address] = kEmpty;
            m_nFunc[address] = 0;
            --m_nPending;
        }
    }
    m_state.Wake();
}

void CRegisterScheduler::BeginWatch()
{
    m_bAllDone.store(0);
    m_bWatch.store(1);
    m_state.Wake();  // an empty table must still report all-done
}

void CRegisterScheduler::EndWatch()
{
    m_bWatch.store(0);
}

int CRegisterScheduler::SlotValue(int address) const
{
    if (!SlotInRange(address))
        return kEmpty;
    std::lock_guard<std::mutex> guard(m_slotLock);
    return m_nValue[address];
}

int CRegisterScheduler::SlotFunc(int address) const
{
    if (!SlotInRange(address))
        return 0;
    std::lock_guard<std::mutex> guard(m_slotLock);
    return m_nFunc[address];
}

int CRegisterScheduler::PendingCount() const
{
    std::lock_guard<std::mutex> guard(m_slotLock);
    return m_nPending;
}

bool CRegisterScheduler::PortGone() const
{
    const IDrivePort* port = m_state.CurrentPort();
    return port && port->HungUp();
}

void CRegisterScheduler::Report(LinkEventKind kind, int address, int count)
{
    if (!m_eventHook)
        return;
    LinkEvent e;
    e.kind = kind;
    e.address = address;
    e.count = count;
    e.value = count;
    m_eventHook(e);
}

int64_t CRegisterScheduler::QuietDeadline() const
{
    // Silence counts from the last byte received or the last send, whichever
    // came later: a drive working off queued requests keeps the line busy.
    const int64_t since = std::max(m_state.LastReceiveAt(), m_request.lastSentAt);
    const double ms = m_state.StaleWaitMs();
    return since + static_cast<int64_t>(ms * static_cast<double>(m_clock.Frequency()) / 1000.0);
}

int64_t CRegisterScheduler::Counts(double ms) const
{
    return static_cast<int64_t>(std::ceil(ms * static_cast<double>(m_clock.Frequency()) / 1000.0));
}

bool CRegisterScheduler::QuietPointDue(int cursor) const
{
    if (!m_state.BurstOpen() || m_state.BusFree() != 1)
        return false;
    if (cursor < 0 || PendingCount() == 0 || m_state.BurstFull())
        return true;
    // So that quiet points come at least every kQuietPointEveryMs, the burst
    // ends in time for the quiet window.
    const double spanMs = LinkPolicy::kQuietPointEveryMs - m_state.QuietWindowMs();
    return m_clock.Now() - m_nBurstStart >= Counts(std::max(0.0, spanMs));
}

void CRegisterScheduler::CloseBurst()
{
    m_nCommitDue = kNoDue;
    m_state.SetBurstOpen(false);
}

bool CRegisterScheduler::Commit()
{
    if (!m_commit) {
        CloseBurst();
        return true;
    }
    // Late answers still owed to the last request come first.
    if (m_state.StaleAnswers() > 0 && QuietPeriodHolds())
        return false;
    int64_t due = kNoDue;
    switch (m_commit(m_clock.Now(), m_request.lastSentAt, due)) {
    case CommitResult::NotYet:
        m_nCommitDue = due;
        return false;
    case CommitResult::Distrusted:
        m_nCommitDue = kNoDue;
        return false;  // the give-up it asked for comes at the next tick
    case CommitResult::Nothing:
    case CommitResult::Committed:
        break;
    }
    CloseBurst();
    return true;
}

bool CRegisterScheduler::QuietPeriodHolds()
{
    const int32_t stale = m_state.StaleAnswers();
    if (stale <= 0)
        return false;
    if (m_clock.Now() < QuietDeadline())
        return true;
    // They did not all come: the drive dropped those sends (or is slower than
    // anything seen). One that still comes is no longer counted off.
    m_state.SetStaleAnswers(0);
    m_state.SetWroteOff(true);
    Report(LinkEventKind::StaleWrittenOff, m_request.address, stale);
    return false;
}

void CRegisterScheduler::OweAnswersOf(const InFlightRequest& request, double waitMs)
{
    m_state.SetStaleWaitMs(waitMs);
    m_state.SetStaleAnswers(request.sends);
}

bool CRegisterScheduler::TakeDeferredStart()
{
    const int start = m_nDeferredStart.exchange(kNoStart);
    if (start == kNoStart)
        return false;
    // The scan was restarted while this request awaited its answer: the
    // request is abandoned (its slot stays pending for its turn), no repeat
    // and no give-up follow, and the new scan starts. Every send of it may
    // still draw a late answer: the line stays quiet for them first.
    const double outMs =
        static_cast<double>(m_clock.Now() - m_request.firstSentAt) * 1000.0 / static_cast<double>(m_clock.Frequency());
    OweAnswersOf(m_request, LinkPolicy::StaleWaitMs(m_state.AnswerTimeoutMs(), outMs));
    m_nCursor.store(start);
    m_nRetries.store(0);
    m_nState.store(static_cast<int32_t>(SchedulerPhase::Send));
    m_state.SetBusFree(1);
    return true;
}

namespace {

LinkEventKind GiveUpEvent(GiveUpReason why)
{
    switch (why) {
    case GiveUpReason::LateAfterWriteOff:
        return LinkEventKind::LateAfterWriteOff;
    case GiveUpReason::TooSlow:
        return LinkEventKind::TooSlow;
    case GiveUpReason::TooSoon:
        return LinkEventKind::AnswerTooSoon;
    case GiveUpReason::TwoDrives:
        return LinkEventKind::TwoDrives;
    case GiveUpReason::DuplicateAnswer:
    case GiveUpReason::None:
        break;
    }
    return LinkEventKind::DuplicateAnswer;
}

}  // namespace

void CRegisterScheduler::DropBurst()
{
    if (m_drop)
        m_drop();
    m_state.ForgetDriveValues();
    CloseBurst();
}

bool CRegisterScheduler::TakeGiveUpRequest(int cursor)
{
    const GiveUpReason why = m_state.GiveUpRequested();
    if (why == GiveUpReason::None)
        return false;
    const int value = m_state.GiveUpValue();
    m_state.ClearGiveUpRequest();
    const LinkEventKind kind = GiveUpEvent(why);
    const int address = why == GiveUpReason::TwoDrives ? m_request.slave : cursor < 0 ? m_request.address : cursor;
    if (cursor < 0 && m_state.LinkFlag() == 0) {
        // Nothing to give up: the link is down already. What was taken is
        // not proven all the same; told.
        DropBurst();
        Report(kind, address, value);
        return true;
    }
    GiveUp(kind, address, value);
    return true;
}

void CRegisterScheduler::Tick()
{
    int cursor;
    SchedulerPhase phase;
    {
        // StartAt writes the cursor and the phase one after the other under
        // this lock: they are read as one, or the wait phase could advance
        // past a slot that the send phase never saw.
        std::lock_guard<std::mutex> guard(m_slotLock);
        cursor = m_nCursor.load();
        phase = static_cast<SchedulerPhase>(m_nState.load());
    }
    if (TakeGiveUpRequest(cursor))
        return;

    if (phase == SchedulerPhase::Send) {
        if (cursor >= 0 && PortGone()) {
            GiveUp(LinkEventKind::PortGone, cursor);
            return;
        }
        // A new request goes out only once every earlier send is accounted
        // for: a read answer names no register, so a late one would be taken
        // for whatever request is on the line. A repeat is the same request.
        if (cursor >= 0 && m_nRetries.load() == 0 && QuietPeriodHolds())
            return;
        // The values taken so far are proven before anything more is asked.
        if (m_nRetries.load() == 0 && QuietPointDue(cursor) && !Commit())
            return;
        m_nSentQueued = 0;
        int32_t value = kEmpty;
        int32_t func = 0;
        int slot = -1;
        {
            // StartAt decides under the same lock, so the bus and the cursor
            // are seen together.
            std::lock_guard<std::mutex> guard(m_slotLock);
            slot = m_nCursor.load();
            if (m_state.BusFree() == 1 && SlotInRange(slot)) {
                value = m_nValue[slot];
                func = m_nFunc[slot];
                m_nSentQueued = m_nQueued[slot];
                if (value >= 0) {
                    // The request is published before the bus is taken: whoever
                    // sees the bus taken sees this request.
                    const int64_t now = m_clock.Now();
                    const bool repeat = m_nRetries.load() > 0;
                    m_request.function = func;
                    m_request.address = slot;
                    m_request.value = value;
                    m_request.sends = m_nRetries.load() + 1;
                    m_request.serial = ++m_nSerial;
                    if (!repeat) {
                        m_request.slave = m_state.SlaveAddress();
                        m_request.firstSerial = m_request.serial;
                        m_request.firstSentAt = now;
                    }
                    m_request.lastSentAt = now;
                    if (!m_state.BurstOpen()) {
                        m_nBurstStart = now;
                        m_state.SetBurstOpen(true);
                    }
                    m_state.SetRequest(m_request);
                    m_state.SetBusFree(0);
                    m_state.SetInFlightAddress(slot);
                }
            }
        }
        if (value >= 0) {
            IDrivePort* port = m_state.CurrentPort();
            if (port)
                port->NoteSend(m_request.serial);
            SendRequest(value, slot, func, port, m_request.slave);
            m_timer.Start();
            if (m_frameTap) {
                TappedFrame sent;
                sent.bytes.resize(8);
                m_request.Frame(sent.bytes.data());
                sent.address = slot;
                sent.send = m_request.sends;
                m_frameTap(sent);
            }
        }
        m_nState.store(static_cast<int32_t>(SchedulerPhase::Wait));
        return;
    }

    if (m_state.BusFree() != 0 || cursor < 0) {
        Advance(cursor);
        return;
    }
    if (PortGone()) {
        GiveUp(LinkEventKind::PortGone, cursor);
        return;
    }
    if (m_timer.ElapsedMs() < m_state.AnswerTimeoutMs())
        return;
    if (TakeDeferredStart())
        return;

    if (m_nRetries.load() < kMaxRetries) {
        // The request stays in flight through the pause: an answer that is
        // merely late is still taken, and then no repeat goes out. Bytes that
        // came for the timed-out send stay: they are tagged with it, and the
        // receive handling tells them from the repeat's.
        m_clock.SleepMs(kRepeatPauseMs);
        if (m_state.BusFree() != 0) {
            Advance(cursor);
            return;
        }
        if (TakeDeferredStart())
            return;
        const int retries = m_nRetries.fetch_add(1) + 1;
        m_nState.store(static_cast<int32_t>(SchedulerPhase::Send));
        m_state.SetBusFree(1);
        Report(LinkEventKind::Repeat, cursor, retries);
        return;
    }

    GiveUp(LinkEventKind::LinkLost, cursor);
}

void CRegisterScheduler::GiveUp(LinkEventKind why, int address, int value)
{
    m_nDeferredStart.store(kNoStart);
    ClearAll();
    DropBurst();
    m_nState.store(static_cast<int32_t>(SchedulerPhase::Send));
    m_nCursor.store(-1);
    if (why == LinkEventKind::LinkLost) {
        // Every send of the request given up may still be answered, by a drive
        // slower than all the repeats: the next request waits for them, or for
        // a silence as long as the repeats took.
        OweAnswersOf(m_request, LinkPolicy::RepeatsSpanMs(m_state.AnswerTimeoutMs()));
    } else if (why != LinkEventKind::PortGone) {
        // Given up over the answers themselves: whatever the drive still sends
        // is owed to the requests already made.
        OweAnswersOf(m_request, LinkPolicy::StaleWaitMs(m_state.AnswerTimeoutMs(), 0.0));
    }
    m_state.SetBusFree(1);
    m_state.SetLinkFlag(0);
    m_state.SetGatheredCount(0);
    m_nRetries.store(0);
    Report(why, address, value);
    m_sink.Post(m_state.MainWindow(), WM_REG_VALUE, kRegLinkCheck, 0);
}

void CRegisterScheduler::Advance(int cursor)
{
    if (cursor < 0) {
        m_nState.store(static_cast<int32_t>(SchedulerPhase::Send));
        return;
    }
    int32_t pending;
    {
        // An operation queued onto the slot after its send phase has not been
        // sent, even when it equals the one that was: it stays pending for the
        // next pass instead of being lost.
        std::lock_guard<std::mutex> guard(m_slotLock);
        if (m_nQueued[cursor] == m_nSentQueued) {
            if (m_nValue[cursor] != kEmpty)
                --m_nPending;
            m_nValue[cursor] = kEmpty;
            m_nFunc[cursor] = 0;
        }
        pending = m_nPending;
    }
    const int start = m_nDeferredStart.exchange(kNoStart);
    if (start != kNoStart) {
        m_nCursor.store(start);
    } else {
        // A StartAt or Halt that came in during this tick wins over the step.
        int expected = cursor;
        m_nCursor.compare_exchange_strong(expected, cursor + 1 == kRegisterCount ? 0 : cursor + 1);
    }
    m_state.SetBusFree(1);
    m_nRetries.store(0);
    if (m_bWatch.load())
        m_bAllDone.store(pending == 0 ? 1 : 0);
    m_nState.store(static_cast<int32_t>(SchedulerPhase::Send));
}

void CRegisterScheduler::WaitForProgress(uint64_t seen)
{
    auto stopped = [this] { return m_state.PollRun() == 0; };
    if (stopped())
        return;

    auto microsecondsUntil = [this](int64_t count) {
        const double leftS = static_cast<double>(count - m_clock.Now()) / static_cast<double>(m_clock.Frequency());
        return std::chrono::microseconds(static_cast<int64_t>(std::ceil(leftS * 1e6)));
    };

    const int cursor = m_nCursor.load();
    const auto phase = static_cast<SchedulerPhase>(m_nState.load());
    if (cursor >= 0 && phase == SchedulerPhase::Wait && m_state.BusFree() == 0) {
        // An answer is awaited: until the bus is freed, the port goes away or the deadline.
        const double leftMs = m_state.AnswerTimeoutMs() - m_timer.ElapsedMs();
        if (leftMs <= 0.0 || PortGone())
            return;
        const auto left = std::chrono::microseconds(static_cast<int64_t>(std::ceil(leftMs * 1000.0)));
        m_state.WaitForChange(
            seen, [&] { return stopped() || m_state.BusFree() != 0 || PortGone(); }, left);
        return;
    }

    if (m_state.GiveUpRequested() != GiveUpReason::None)
        return;
    const bool burst = m_state.BurstOpen();
    if ((cursor >= 0 || burst) && phase == SchedulerPhase::Send && m_nRetries.load() == 0 &&
        m_state.StaleAnswers() > 0) {
        // The quiet period after a repeated request: until its last late
        // answer, or until the line has been silent long enough (bytes that
        // arrive meanwhile move the deadline: it is looked at again then).
        const int64_t until = QuietDeadline();
        if (m_clock.Now() >= until)
            return;
        m_state.WaitForChange(
            seen,
            [&] { return stopped() || m_state.StaleAnswers() <= 0 || m_state.GiveUpRequested() != GiveUpReason::None; },
            microsecondsUntil(until));
        return;
    }
    if (burst && phase == SchedulerPhase::Send && m_state.BusFree() == 1) {
        // A quiet point: until the burst may be committed (a queue or a cursor
        // move meanwhile wakes the worker: the burst may go on instead).
        if (m_nCommitDue == kNoDue || m_clock.Now() >= m_nCommitDue || !QuietPointDue(cursor))
            return;
        m_state.WaitForChange(
            seen, [&] { return stopped() || m_state.GiveUpRequested() != GiveUpReason::None; },
            microsecondsUntil(m_nCommitDue));
        return;
    }

    auto idle = [this] {
        if (m_nCursor.load() < 0)
            return true;
        // An empty table idles only once the watch, if on, has seen it empty.
        return PendingCount() == 0 && !(m_bWatch.load() && !m_bAllDone.load());
    };
    if (!idle())
        return;
    m_state.WaitForChange(
        seen, [&] { return stopped() || !idle(); }, kIdleWait);
}
