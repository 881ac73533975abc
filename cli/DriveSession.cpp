/*
 * Turns the threaded drive link into blocking calls on the caller's thread. A call clears the
 * notices of the last round, queues its request with the scheduler and enters Pump, which takes
 * posted messages from m_sink until the call's condition holds or the round fails. Messages bring
 * values and the link-check notice, while OnEvent gathers answers, refusals and CRC errors. Write
 * runs one such round itself and then Read for the values. Open has to succeed first, since the
 * calls that use the line return NotOpen without a port.
 */
#include "cli/DriveSession.h"

#include "params/RegisterMap.h"

#include "link/ModbusFrames.h"

#include <algorithm>
#include <chrono>

// The sink is handed to the link here, and the hooks capture `this`, so a session must stay where
// it was built while its link lives.
CDriveSession::CDriveSession() : m_link(m_sink)
{
    m_link.State().Reset();
    m_link.State().SetMainWindow(kWindow);
    m_link.State().SetTargetWindow(kWindow);
    // CRC errors are counted from the receive handling's events; no box.
    m_link.Receive().SetShowsCrcBox(false);
    // What else the link would show in a box is told by the results.
    m_link.SetMessageBox([](const std::string&, const std::string&, unsigned) { return IDOK; });
    // While this is set, Pump does not end a round for a CRC error; the request is left to be
    // repeated.
    m_link.State().SetRepeatsDamagedAnswers(true);
    m_link.SetFrameTap([this](const TappedFrame& f) {
        if (m_bTrace.load())
            m_trace.Note(f);
    });
    // Answers are handled where they arrive, on the link's threads; what was
    // proven, and the events, reach this thread (the pump's) in order.
    m_link.Receive().SetEventHook([this](const LinkEvent& e) { OnEvent(e); });
    // Runs on the worker's thread, so it touches nothing but the two atomics. The count is stored
    // before the kind: a reader that sees the new kind finds the count that belongs to it. Other
    // events leave the last reason as it is.
    m_link.Scheduler().SetEventHook([this](const LinkEvent& e) {
        switch (e.kind) {
        case LinkEventKind::LinkLost:
        case LinkEventKind::PortGone:
        case LinkEventKind::DuplicateAnswer:
        case LinkEventKind::LateAfterWriteOff:
        case LinkEventKind::TooSlow:
        case LinkEventKind::AnswerTooSoon:
        case LinkEventKind::TwoDrives:
            m_nGiveUpCount.store(e.count);
            m_nGiveUpKind.store(static_cast<int>(e.kind));
            break;
        default:
            break;
        }
    });
}

// CrcError, Refused, Mismatch and NotOpen are left out: they tell of a request or of the session,
// not of a line that failed. Write uses this to put a lost link ahead of what became of single
// registers.
bool CDriveSession::LinkGone(Result r)
{
    return r == Result::NoAnswer || r == Result::PortGone || r == Result::Unasked || r == Result::LateAnswer ||
           r == Result::TooSlow || r == Result::TooSoon || r == Result::TwoDrives;
}

// The port is asked first, so a hung-up device outranks whatever reason the scheduler stored. The
// starting value -1 and a plain LinkLost match no case and come out as NoAnswer.
CDriveSession::Result CDriveSession::LinkLostResult() const
{
    if (PortGone())
        return Result::PortGone;
    switch (static_cast<LinkEventKind>(m_nGiveUpKind.load())) {
    case LinkEventKind::DuplicateAnswer:
        return Result::Unasked;
    case LinkEventKind::LateAfterWriteOff:
        return Result::LateAnswer;
    case LinkEventKind::TooSlow:
        return Result::TooSlow;
    case LinkEventKind::AnswerTooSoon:
        return Result::TooSoon;
    case LinkEventKind::TwoDrives:
        return Result::TwoDrives;
    default:
        return Result::NoAnswer;
    }
}

// Taking the link down here, in the body, happens while the sink, the trace and the lists its
// hooks write to still exist.
CDriveSession::~CDriveSession()
{
    Close();
}

// The link goes down before the port pointers are cleared, so its threads are not left working
// with a port already taken from them. Open calls this first, also on a session that has no port
// yet.
void CDriveSession::Close()
{
    m_link.TakeDown();
    m_link.State().SetCurrentPort(nullptr);
    m_pPort = nullptr;
}

bool CDriveSession::PortGone() const
{
    return m_pPort && m_pPort->HungUp();
}

// Answers are handled on the link's threads, so what the receive side learned is read under its
// lock.
bool CDriveSession::LineEchoes() const
{
    std::lock_guard<std::mutex> guard(m_link.ReceiveLock());
    return m_link.Receive().LineEchoes();
}

bool CDriveSession::ReadTogether(int first, int second) const
{
    std::lock_guard<std::mutex> guard(m_link.ReceiveLock());
    return m_link.Receive().ReadTogether(first, second);
}

// Sorts an event into the list or flag that the running round's condition looks at. The function
// code is kept with a refusal because a register can be refused for a read or for a write, and
// Read and Write tell the two apart by it.
void CDriveSession::OnEvent(const LinkEvent& e)
{
    switch (e.kind) {
    case LinkEventKind::CrcError:
        ++m_nCrcErrors;
        break;
    case LinkEventKind::WriteAnswered:
        m_writesAnswered.push_back(e.address);
        break;
    case LinkEventKind::WriteUnconfirmed:
        m_writesUnconfirmed.push_back(e.address);
        break;
    case LinkEventKind::Exception:
        m_refusals.push_back({e.address, e.function, e.code});
        break;
    case LinkEventKind::LinkCheckAnswered:
        m_bLinkCheckTaken = true;
        break;
    default:
        break;
    }
}

// Ends the earlier connection, then sets the time-out before the port is opened. On failure
// m_pPort stays null from Close, which is what makes later calls answer NotOpen. The port belongs
// to the link's registry; the session just points to it. The scheduler starts last, with the port
// in place.
bool CDriveSession::Open(const std::string& path, int baud, int lineMode, std::string& why, double timeoutMs)
{
    Close();
    m_link.Scheduler().SetAnswerTimeoutMs(timeoutMs);
    m_link.State().SetLinkFlag(0);
    if (!m_link.OpenPort(path, baud, lineMode, kWindow)) {
        why = m_link.WhyNotOpen();
        m_link.State().SetCurrentPort(nullptr);
        return false;
    }
    m_pPort = m_link.Registry().Find(path);
    m_link.Scheduler().StartAt(0);
    return true;
}

// Looks at `done` before each wait, so a condition that already holds returns Ok without taking a
// message. `done` may change the session's lists, as Read's does, since it runs on this same
// thread between two messages.
template <class Done>
CDriveSession::Result CDriveSession::Pump(Done done, int sliceMs, TimePoint deadline)
{
    // Adds up the waits that brought nothing. With slices of 100 ms, 50 silent ones in a row reach
    // the limit of 5000; with the 5 ms slices of a write it takes 1000.
    int idleMs = 0;
    uint64_t received = m_link.ReceiveCount();
    while (!done()) {
        PostedMessage m;
        int waitMs = sliceMs;
        if (deadline != TimePoint::max()) {
            // Rounded up, so that a deadline 0.4 ms away waits 1 ms instead of spinning on waits
            // of 0. With slices of 100, 250 ms left gives 100, 37 gives 37, and a deadline already
            // past gives 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            waitMs = static_cast<int>(std::clamp<int64_t>(left.count(), 0, sliceMs));
        }
        if (!m_sink.Take(m, waitMs)) {
            idleMs += waitMs;
            // Received bytes count as life on the line even when no message came of them, so a
            // long burst still being handled is not mistaken for silence.
            if (const uint64_t now = m_link.ReceiveCount(); now != received) {
                received = now;  // bytes came, handled on the link's threads
                idleMs = 0;
            }
            if (idleMs >= kIdleLimitMs)
                return Result::NoAnswer;
            continue;
        }
        idleMs = 0;
        if (m_link.OnMessage(m.message)) {
            // The count is marked as seen before the round ends, so one damaged answer does not
            // end the next round as well.
            if (m_nCrcErrors != m_nCrcSeen && !m_link.State().RepeatsDamagedAnswers()) {
                m_nCrcSeen = m_nCrcErrors;
                return Result::CrcError;
            }
        } else if (m.message == WM_REG_VALUE) {
            // The link-check register carries no value. Its notice comes for success and for
            // giving up alike, and the link flag tells which: zero means the scheduler gave up.
            if (static_cast<int>(m.wParam) == kRegLinkCheck) {
                if (!m_link.State().LinkFlag())
                    return LinkLostResult();  // the scheduler gave up
                m_bLinkNotice = true;
            } else {
                m_values.emplace_back(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
            }
        }
    }
    return Result::Ok;
}

// The notices are reset before the read is queued. The other way round, an answer arriving in
// between could be wiped, or one from an earlier round taken for this one's.
void CDriveSession::QueueLinkCheck()
{
    m_bLinkNotice = false;
    m_bLinkCheckTaken = false;
    m_refusals.clear();
    m_link.State().SetLinkFlag(0);
    m_link.Scheduler().QueueRead(kRegLinkCheck);
}

// Ends at the first of three: the answer taken, its proof, or a refusal. A link given up on ends
// Pump with its own result, which goes before a refusal.
CDriveSession::Result CDriveSession::CheckLink()
{
    if (!m_pPort)
        return Result::NotOpen;
    QueueLinkCheck();
    Result r = Pump([this] { return m_bLinkCheckTaken || m_bLinkNotice || !m_refusals.empty(); });
    if (r == Result::Ok && !m_refusals.empty())
        return Result::Refused;
    return r;
}

CDriveSession::Result CDriveSession::CheckLinkWithin(int ms)
{
    if (!m_pPort)
        return Result::NotOpen;
    // Its burst stays open a whole `ms` after the answer: a second drive's
    // answer then comes before the answer is proven.
    m_link.Receive().SetLinkCheckWatchMs(ms);
    QueueLinkCheck();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool late = false;
    Result r = Pump(
        [&] {
            // The limit applies until the answer is taken, not until it is proven. With `ms` 200
            // and an answer taken at 150, this stays false and the wait goes on for the proof;
            // with none taken by 200 it ends the round.
            late = !m_bLinkCheckTaken && std::chrono::steady_clock::now() >= until;
            return m_bLinkNotice || !m_refusals.empty() || late;
        },
        kPumpSliceMs, until);
    // Put back before any result is returned, so that later link checks do not keep their burst
    // open.
    m_link.Receive().SetLinkCheckWatchMs(0.0);
    if (r != Result::Ok)
        return r;
    if (!m_refusals.empty())
        return Result::Refused;
    return m_bLinkNotice ? Result::Ok : Result::NoAnswer;
}

// An address that is no register gives 0 and is not waited for, and an empty list ends Ok at once.
// The lists of the last round are cleared before the reads are queued, so old notices cannot end
// new requests.
CDriveSession::Result CDriveSession::Read(const std::vector<int>& addresses, std::vector<int>& values)
{
    if (!m_pPort)
        return Result::NotOpen;
    values.assign(addresses.size(), 0);
    std::vector<bool> wanted(kRegisterCount, false);
    size_t wantedCount = 0;
    bool linkCheck = false;
    m_values.clear();
    m_refusals.clear();
    m_bLinkNotice = false;
    for (int a : addresses) {
        if (!IsRegisterAddress(a))
            continue;
        if (a == kRegLinkCheck) {
            linkCheck = true;
            continue;
        }
        // A register asked for twice is waited for once: with registers {10, 10, 12} the count is
        // 2, and both places for 10 are filled from the same image later.
        if (!wanted[static_cast<size_t>(a)]) {
            wanted[static_cast<size_t>(a)] = true;
            ++wantedCount;
        }
    }
    m_link.Scheduler().QueueReads(addresses);
    std::vector<bool> ended(kRegisterCount, false);
    size_t endedCount = 0;
    size_t refusalsSeen = 0;
    // Notices for registers not asked for, or already ended, must not raise the count, or the
    // round would end with a register still open.
    auto end = [&](int a) {
        if (IsRegisterAddress(a) && wanted[static_cast<size_t>(a)] && !ended[static_cast<size_t>(a)]) {
            ended[static_cast<size_t>(a)] = true;
            ++endedCount;
        }
    };
    bool linkCheckRefused = false;
    Result r = Pump([&] {
        // A notice just marks its register as ended; the value itself is taken from the register
        // image after the round. Refusals are stepped through by index instead of erased, because
        // Refusals() and Write still need them.
        for (; !m_values.empty(); m_values.erase(m_values.begin()))
            end(m_values.front().first);
        for (; refusalsSeen < m_refusals.size(); ++refusalsSeen) {
            if (m_refusals[refusalsSeen].function != kFuncReadHolding)
                continue;  // a write's refusal, delivered with these reads
            end(m_refusals[refusalsSeen].address);
            linkCheckRefused = linkCheckRefused || m_refusals[refusalsSeen].address == kRegLinkCheck;
        }
        return endedCount == wantedCount && (!linkCheck || m_bLinkNotice || linkCheckRefused);
    });
    {
        // The image is written on the link's threads, hence the lock. It is copied even when the
        // round failed or a register was refused, so `values` counts as read only as far as the
        // result and Refusals() say.
        std::lock_guard<std::mutex> guard(m_link.ReceiveLock());
        for (size_t i = 0; i < addresses.size(); ++i) {
            const int a = addresses[i];
            values[i] = !IsRegisterAddress(a) || a == kRegLinkCheck ? 0 : m_link.Receive().RegisterImage(a);
        }
    }
    if (r == Result::Ok && !m_refusals.empty())
        return Result::Refused;
    return r;
}

// Outcomes are matched by address, so a register listed twice shares one refusal and one
// read-back. The old outcomes are cleared before the port is looked at, so a NotOpen leaves none
// from an earlier write.
CDriveSession::Result CDriveSession::Write(const std::vector<std::pair<int, int>>& writes, std::vector<int>& readBack)
{
    m_writeOutcomes.clear();
    readBack.assign(writes.size(), 0);
    if (!m_pPort)
        return Result::NotOpen;
    m_writesAnswered.clear();
    m_writesUnconfirmed.clear();
    m_refusals.clear();
    for (auto [a, v] : writes)
        m_writeOutcomes.push_back({WriteOutcome::Kind::NoAnswer, a, v, 0, 0});
    // Queued before the watch starts: an advance past an empty slot in between
    // would otherwise report the table done before the writes are in it.
    m_link.Scheduler().QueueWrites(writes);
    m_link.Scheduler().BeginWatch();
    // The writes' answers are proven with their read-back: the reads are
    // queued as soon as the writes were answered, into the same burst.
    const Result written =
        Pump([this] { return m_link.Scheduler().AllDone() && m_link.State().BusFree(); }, kWritesSliceMs);
    m_link.Scheduler().EndWatch();
    std::vector<int> addresses;
    for (auto [a, v] : writes)
        addresses.push_back(a);
    std::vector<int> values;
    // Read clears m_refusals, so the refusals so far are set aside and put back in front of those
    // that arrive during the reads.
    const std::vector<Refusal> writeRefusals = m_refusals;
    // A damaged answer still leaves a link to read on, and the read-back then shows what the drive
    // holds. After a lost link, nothing more is asked.
    const Result read = written == Result::Ok || written == Result::CrcError ? Read(addresses, values) : written;
    m_refusals.insert(m_refusals.begin(), writeRefusals.begin(), writeRefusals.end());
    const bool readThrough = read == Result::Ok || read == Result::Refused;

    bool allHeld = true;
    bool anyRefused = false;
    for (size_t i = 0; i < m_writeOutcomes.size(); ++i) {
        WriteOutcome& o = m_writeOutcomes[i];
        auto refusal = std::find_if(m_refusals.begin(), m_refusals.end(), [&](const Refusal& f) {
            return f.address == o.address && f.function == kFuncWriteSingle;
        });
        const bool readRefused = std::any_of(m_refusals.begin(), m_refusals.end(), [&](const Refusal& f) {
            return f.address == o.address && f.function == kFuncReadHolding;
        });
        auto answered = [&](const std::vector<int>& list) {
            return std::find(list.begin(), list.end(), o.address) != list.end();
        };
        // A refusal goes before an answer noted for the same address. The exception code it
        // carries is what the caller reports.
        if (refusal != m_refusals.end()) {
            o.kind = WriteOutcome::Kind::Refused;
            o.code = refusal->code;
        } else if (answered(m_writesAnswered) && readThrough && !readRefused) {
            // A proven answer and a proven read-back.
            o.readBack = values[i];
            // The value asked for is taken as a signed 16-bit word before comparing: 65535 is
            // compared as -1, 300 stays 300.
            o.kind = static_cast<int16_t>(o.value & 0xFFFF) == o.readBack ? WriteOutcome::Kind::Held
                                                                          : WriteOutcome::Kind::NotHeld;
            readBack[i] = o.readBack;
        } else if (answered(m_writesAnswered) || answered(m_writesUnconfirmed)) {
            o.kind = WriteOutcome::Kind::Written;  // the drive answered it; not read back
        }
        allHeld = allHeld && o.kind == WriteOutcome::Kind::Held;
        anyRefused = anyRefused || o.kind == WriteOutcome::Kind::Refused;
    }
    // The gravest result wins: a lost link, then a CRC error, a refusal, and last a value not
    // held. One register refused and another not held therefore give Refused, and WriteOutcomes()
    // has both.
    if (LinkGone(written))
        return written;
    if (LinkGone(read))
        return read;
    if (written == Result::CrcError || read == Result::CrcError)
        return Result::CrcError;
    if (anyRefused)
        return Result::Refused;
    return allHeld ? Result::Ok : Result::Mismatch;
}

// Silence counts towards Pump's idle limit here too, so `ms` has to stay below kIdleLimitMs for a
// quiet line to end Ok.
CDriveSession::Result CDriveSession::Settle(int ms)
{
    if (!m_pPort)
        return Result::NotOpen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const Result r = Pump([&] { return std::chrono::steady_clock::now() >= until; }, kPumpSliceMs, until);
    // The scheduler's hook stores its reason without ending Pump, so it is looked at once the time
    // is over. A link flag of zero counts as lost as well, which is why this belongs after a link
    // check that succeeded.
    if (r == Result::Ok && (m_nGiveUpKind.load() >= 0 || !m_link.State().LinkFlag()))
        return LinkLostResult();
    return r;
}

// The switch has no default, so a compiler that checks enum switches can point at a Result added
// without a text. The texts are literals, with nothing for the caller to free.
const char* CDriveSession::ResultText(Result r)
{
    switch (r) {
    case Result::Ok:
        return "ok";
    case Result::NoAnswer:
        return "no answer from the drive";
    case Result::CrcError:
        return "an answer failed the CRC check (Data validation errors)";
    case Result::Mismatch:
        return "the drive does not hold the value written";
    case Result::NotOpen:
        return "port not open";
    case Result::Refused:
        return "the drive refused the request";
    case Result::PortGone:
        return "the port went away (adapter unplugged?)";
    case Result::Unasked:
        return "more than one answer to one request: two drives at address 1? (no value since the link's last quiet "
               "point was taken)";
    case Result::TooSoon:
        return "an answer came sooner after its request than the drive answers: another device on the line? (no "
               "value since the link's last quiet point was taken)";
    case Result::TwoDrives:
        return "two drives answer at this address";
    case Result::LateAnswer:
        return "an answer came after the link had stopped waiting for it: the drive is slower than the time-out "
               "(--timeout)";
    case Result::TooSlow:
        return "the drive answers later than the link waits for (ten times the time-out): give a longer --timeout";
    }
    return "?";
}
