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
    std::fill(std::begin(m_nValue), std::end(m_nValue), kEmpty);
    std::fill(std::begin(m_nFunc), std::end(m_nFunc), 0);
}

void CRegisterScheduler::QueueRead(int address)
{
    if (!SlotInRange(address))
        return;
    {
        std::lock_guard<std::mutex> guard(m_slotLock);
        if (m_nValue[address] == kEmpty)
            ++m_nPending;
        m_nValue[address] = kReadMarker;
        m_nFunc[address] = kFuncReadHolding;
        ++m_nQueued[address];
    }
    m_state.Wake();
}

void CRegisterScheduler::QueueWrite(int address, int value)
{
    if (!SlotInRange(address))
        return;
    {
        std::lock_guard<std::mutex> guard(m_slotLock);
        if (m_nValue[address] == kEmpty)
            ++m_nPending;
        m_nValue[address] = static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFFu);
        m_nFunc[address] = kFuncWriteSingle;
        ++m_nQueued[address];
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

void CRegisterScheduler::Tick()
{
    // The cursor is read once: the user-interface thread may move it meanwhile.
    const int cursor = m_nCursor.load();

    if (m_nState.load() == 0) {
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
                    m_state.SetBusFree(0);
                    m_state.SetInFlightAddress(slot);
                }
            }
        }
        if (value >= 0) {
            SendRequest(value, slot, func, m_state.CurrentPort());
            m_timer.Start();
        }
        m_nState.store(1);
        return;
    }

    if (m_state.BusFree() != 0 || cursor < 0) {
        Advance(cursor);
        return;
    }
    if (m_timer.ElapsedMs() < kAnswerTimeoutMs)
        return;

    if (m_nRetries.load() < kMaxRetries) {
        const int start = m_nDeferredStart.exchange(kNoStart);
        if (start != kNoStart) {
            // The scan was restarted meanwhile: the unanswered slot stays
            // pending for its turn, the pause lets a late answer pass.
            m_nCursor.store(start);
            m_nRetries.store(0);
        } else {
            m_nRetries.fetch_add(1);
        }
        m_nState.store(0);
        m_state.SetBusFree(1);
        m_clock.SleepMs(kRepeatPauseMs);
        return;
    }

    m_nDeferredStart.store(kNoStart);
    ClearAll();
    m_nState.store(0);
    m_nCursor.store(-1);
    m_state.SetBusFree(1);
    m_state.SetLinkFlag(0);
    m_state.SetGatheredCount(0);
    m_nRetries.store(0);
    m_sink.Post(m_state.MainWindow(), WM_REG_VALUE, kRegLinkCheck, 0);
}

void CRegisterScheduler::Advance(int cursor)
{
    if (cursor < 0) {
        m_nState.store(0);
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
    m_nState.store(0);
}

void CRegisterScheduler::WaitForProgress(uint64_t seen)
{
    auto stopped = [this] { return m_state.PollRun() == 0; };
    if (stopped())
        return;

    const int cursor = m_nCursor.load();
    if (cursor >= 0 && m_nState.load() == 1 && m_state.BusFree() == 0) {
        // An answer is awaited: until the bus is freed or its deadline.
        const double leftMs = kAnswerTimeoutMs - m_timer.ElapsedMs();
        if (leftMs <= 0.0)
            return;
        const auto left = std::chrono::microseconds(static_cast<int64_t>(std::ceil(leftMs * 1000.0)));
        m_state.WaitForChange(seen, [&] { return stopped() || m_state.BusFree() != 0; }, left);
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
    m_state.WaitForChange(seen, [&] { return stopped() || !idle(); }, kIdleWait);
}
