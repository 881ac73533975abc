#include "link/ReceiveHandler.h"

#include "link/AnswerFraming.h"
#include "link/LinkPolicy.h"
#include "link/ModbusFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A frame of `bytes` on the wire at `baud`, 10 bits a character (8N1): the
// least time it can take.
double LeastWireMs(int bytes, int baud)
{
    return baud > 0 ? bytes * 10.0 * 1000.0 / baud : 0.0;
}

}  // namespace

CReceiveHandler::CReceiveHandler(LinkState& state, IMessageSink& sink)
    : m_state(state), m_sink(sink), m_nEpoch(state.DriveEpoch()), m_image(state)
{
}

void CReceiveHandler::SyncEpoch()
{
    const uint32_t epoch = m_state.DriveEpoch();
    if (epoch == m_nEpoch)
        return;
    m_nEpoch = epoch;
    m_provisional.clear();
    m_bDistrust = false;
    m_nLinkCheckAt = -1;
    m_timing.Clear();
    m_state.SetBurstFull(false);
    PublishQuietWindow();
}

bool CReceiveHandler::OnMessage(uint32_t message)
{
    if (message == WM_LINK_DELIVER) {
        Deliver();
        return true;
    }
    if (message == WM_RX_DATA) {
        OnRxData();
        return true;
    }
    return false;
}

RxOutcome CReceiveHandler::OnRxData()
{
    IDrivePort* port = m_state.CurrentPort();
    if (!port)
        return RxOutcome::Nothing;
    uint8_t received[kRxBufferSize];
    uint32_t tags[kRxBufferSize];
    const int n = port->TakeReceived(received, tags);
    return OnBytes(received, tags, std::clamp(n, 0, kRxBufferSize));
}

RxOutcome CReceiveHandler::OnBytes(const uint8_t* bytes, int n)
{
    return OnBytes(bytes, nullptr, n);
}

double CReceiveHandler::MsBetween(int64_t from, int64_t to) const
{
    const IClock* clock = m_state.Clock();
    if (!clock)
        return 0.0;
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(clock->Frequency());
}

int64_t CReceiveHandler::Counts(double ms) const
{
    const IClock* clock = m_state.Clock();
    return clock ? static_cast<int64_t>(std::ceil(ms * static_cast<double>(clock->Frequency()) / 1000.0)) : 0;
}

void CReceiveHandler::Drop(int count)
{
    count = std::clamp(count, 0, m_nGathered);
    std::memmove(m_answer, m_answer + count, static_cast<size_t>(m_nGathered - count));
    std::memmove(m_tag, m_tag + count, static_cast<size_t>(m_nGathered - count) * sizeof(uint32_t));
    m_nGathered -= count;
    m_nCompleteLength = kNoCompleteLength;
}

int CReceiveHandler::BytesAwaited() const
{
    if (m_nGathered <= 0)
        return 0;
    if (m_nCompleteLength != kNoCompleteLength)
        return std::max(0, m_nCompleteLength - m_nGathered);
    // Too few bytes yet to tell the length: no answer is shorter than an
    // exception answer.
    return std::max(0, kExceptionLength - m_nGathered);
}

int CReceiveHandler::FrameLengthAt(int at) const
{
    return AnswerFrameLength(m_answer + at, m_nGathered - at, m_nSlave);
}

bool CReceiveHandler::EchoExpected(const InFlightRequest& request, int echoesSeen) const
{
    // A read's echo can never be its answer, so it is skipped wherever it
    // comes; a write's echo equals its answer and is skipped only on a line
    // known to echo. Each send gives back one echo at most.
    if (request.function != kFuncReadHolding && !(request.function == kFuncWriteSingle && m_bLineEchoes))
        return false;
    return echoesSeen < request.sends;
}

int CReceiveHandler::SkipEcho(const InFlightRequest& request)
{
    if (!EchoExpected(request, m_nEchoes) || m_tag[0] < request.firstSerial)
        return -1;
    uint8_t echo[kRequestLength];
    request.Frame(echo);
    const int k = std::min(m_nGathered, kRequestLength);
    if (std::memcmp(m_answer, echo, static_cast<size_t>(k)) != 0)
        return -1;
    if (k < kRequestLength)
        return 0;  // so far it reads like the echo
    Drop(kRequestLength);
    ++m_nEchoes;
    m_bSawEcho = true;
    return 1;
}

bool CReceiveHandler::SurplusBehind(const InFlightRequest& request, int length) const
{
    uint8_t echo[kRequestLength];
    request.Frame(echo);
    int echoes = m_nEchoes;
    int answers = 0;
    int at = length;
    while (at < m_nGathered) {
        if (EchoExpected(request, echoes) && m_tag[at] >= request.firstSerial) {
            const int k = std::min(m_nGathered - at, kRequestLength);
            if (std::memcmp(m_answer + at, echo, static_cast<size_t>(k)) == 0) {
                if (k < kRequestLength)
                    break;
                at += kRequestLength;
                ++echoes;
                continue;
            }
        }
        const int n = FrameLengthAt(at);
        if (n < 0) {
            ++at;
            continue;
        }
        if (n == 0 || at + n > m_nGathered)
            break;
        if (IsAnswerValid(m_answer + at, n)) {
            ++answers;
            at += n;
        } else {
            ++at;
        }
    }
    return answers > request.sends - 1;
}

void CReceiveHandler::TapFrame(TappedFrame::Kind kind, int length, const InFlightRequest& request, double latencyMs)
{
    if (!m_frameTap)
        return;
    TappedFrame frame;
    frame.kind = kind;
    frame.bytes.assign(m_answer, m_answer + std::clamp(length, 0, m_nGathered));
    frame.address = request.address;
    frame.send = request.sends;
    frame.latencyMs = latencyMs;
    m_frameTap(frame);
}

RxOutcome CReceiveHandler::Distrust(GiveUpReason why)
{
    m_bDistrust = true;
    m_provisional.clear();
    m_timing.DropBurst();
    m_state.SetBurstFull(false);
    Drop(m_nGathered);
    m_state.RequestGiveUp(why);
    return RxOutcome::Unasked;
}

void CReceiveHandler::Gather(const uint8_t* bytes, const uint32_t* tags, int n, const InFlightRequest& request)
{
    // The count is also reset elsewhere (give-up, disconnect, monitoring
    // start); a reset count means the bytes gathered so far are to be dropped.
    const int outside = std::clamp(m_state.GatheredCount(), 0, kRxBufferSize);
    if (outside == 0 && m_nGathered > 0)
        m_nCompleteLength = kNoCompleteLength;
    m_nGathered = std::min(m_nGathered, outside);
    if (request.firstSerial != m_nEchoRequest) {
        m_nEchoRequest = request.firstSerial;
        m_nEchoes = 0;
        m_bSawEcho = false;
    }
    // Bytes that do not fit are dropped: only bytes that never form an answer
    // can fill the buffer, and a reset of the count makes room again.
    const int taken = std::min(n, kRxBufferSize - m_nGathered);
    if (taken > 0)
        std::memcpy(m_answer + m_nGathered, bytes, static_cast<size_t>(taken));
    for (int i = 0; i < taken; ++i) {
        const uint32_t tag = tags ? tags[i] : kUntagged;
        m_tag[m_nGathered + i] = tag == kUntagged ? request.serial : tag;
    }
    m_nGathered += taken;
}

RxOutcome CReceiveHandler::OnBytes(const uint8_t* bytes, const uint32_t* tags, int n)
{
    if (n <= 0 || !bytes)
        return RxOutcome::Nothing;
    SyncEpoch();
    const IClock* clock = m_state.Clock();
    const int64_t now = clock ? clock->Now() : 0;
    if (clock) {
        m_state.SetLastReceiveAt(now);
        m_nLastByteAt = now;
    }

    const InFlightRequest request = m_state.Request();
    const bool inFlight = m_state.BusFree() == 0;
    // The address the request went to; before any, the one set.
    m_nSlave = request.function != 0 ? request.slave : m_state.SlaveAddress();
    Gather(bytes, tags, n, request);
    if (m_bDistrust)
        Drop(m_nGathered);

    RxOutcome outcome = RxOutcome::Nothing;
    bool answered = false;
    while (m_nGathered > 0) {
        const bool awaiting = inFlight && !answered;
        if (awaiting) {
            const int echo = SkipEcho(request);
            if (echo > 0)
                continue;
            if (echo == 0)
                break;
        }
        const int length = FrameLengthAt(0);
        if (length < 0) {
            Drop(1);
            continue;
        }
        if (awaiting && m_tag[0] >= request.firstSerial && length > 0 &&
            FrameAnswers(m_answer, std::min(length, m_nGathered), request))
            m_nCompleteLength = length;
        if (length == 0 || m_nGathered < length)
            break;
        if (!IsAnswerValid(m_answer, length)) {
            if (DamagedFrame(request, awaiting, length))
                return RxOutcome::CrcError;
            continue;
        }
        if (!TakeFrame(request, length, now, awaiting, answered, outcome))
            break;
    }
    m_state.SetGatheredCount(m_nGathered);
    if (answered)
        m_state.SetBusFree(1);  // last: the worker may send the next request as soon as it sees this
    return outcome;
}

bool CReceiveHandler::DamagedFrame(const InFlightRequest& request, bool awaiting, int length)
{
    // Reported when it can only be the answer to the latest send (the
    // request's own frame shape, arriving after that send). Anything older is
    // a leftover of a send given up on; the bytes after its first are looked
    // at again.
    const int function = m_answer[1];
    if (awaiting && m_tag[0] >= request.serial &&
        (function == request.function || function == (request.function | kExceptionFlag))) {
        TapFrame(TappedFrame::Kind::Damaged, length, request);
        if (m_state.RepeatsDamagedAnswers()) {
            // The request stays in flight: its time-out repeats it as if no
            // answer had come, and a late answer to an earlier send is still
            // told apart by its tag.
            if (m_nDamagedOf != request.firstSerial) {
                m_nDamagedOf = request.firstSerial;
                m_nDamaged = 0;
            }
            ++m_nDamaged;
            ReportCrcError(length, false);
            return true;
        }
        const IClock* clock = m_state.Clock();
        const double outMs = clock ? MsBetween(request.firstSentAt, clock->Now()) : 0.0;
        m_state.SetStaleWaitMs(LinkPolicy::StaleWaitMs(m_state.AnswerTimeoutMs(), outMs));
        m_state.SetStaleAnswers(std::max(0, request.sends - 1));
        ReportCrcError(length, true);
        return true;
    }
    Drop(1);
    return false;
}

bool CReceiveHandler::TakeFrame(const InFlightRequest& request, int length, int64_t now, bool awaiting, bool& answered,
                                RxOutcome& outcome)
{
    if (awaiting && m_tag[0] >= request.firstSerial && FrameAnswers(m_answer, length, request)) {
        if (SurplusBehind(request, length)) {
            TapFrame(TappedFrame::Kind::Unasked, length, request);
            outcome = Distrust(GiveUpReason::DuplicateAnswer);
            return false;
        }
        if (TooSoon(request, length, now)) {
            TapFrame(TappedFrame::Kind::Unasked, length, request, MsBetween(request.lastSentAt, now));
            outcome = Distrust(GiveUpReason::TooSoon);
            return false;
        }
        if (m_frameTap)
            TapFrame(m_answer[1] == (request.function | kExceptionFlag) ? TappedFrame::Kind::Exception
                                                                        : TappedFrame::Kind::Answer,
                     length, request, MsBetween(request.lastSentAt, now));
        outcome = Take(request, length, now);
        answered = true;
        return true;  // what follows: late answers to its repeats
    }
    // An answer, but not to the request in flight: a late one owed to an
    // earlier send, or one that nothing was waiting for.
    if (m_state.TakeStaleAnswer()) {
        Drop(length);
        OnLateAnswer();
        return true;
    }
    GiveUpReason why = GiveUpReason::DuplicateAnswer;
    if (m_state.WroteOff())
        why = GiveUpReason::LateAfterWriteOff;
    else if (!m_provisional.empty() && m_provisional.back().kind == TakenAnswer::Kind::LinkCheck)
        why = GiveUpReason::TwoDrives;
    TapFrame(TappedFrame::Kind::Unasked, length, request);
    outcome = Distrust(why);
    return false;
}

bool CReceiveHandler::TooSoon(const InFlightRequest& request, int length, int64_t now) const
{
    // Only a request sent once: an answer to an earlier send of a repeated
    // one may come at any time after the repeat.
    if (request.sends != 1 || !m_state.Clock())
        return false;
    const double wireMs =
        m_state.LineIsWire() ? LinkPolicy::kWireBoundShare * LeastWireMs(kRequestLength + length, m_state.Baud()) : 0.0;
    return MsBetween(request.lastSentAt, now) < m_timing.SoonestMs(wireMs, m_state.LineIsWire());
}

RxOutcome CReceiveHandler::Take(const InFlightRequest& request, int length, int64_t now)
{
    // This request went out after the answer before it, in this burst.
    const bool followsAnAnswer = !m_provisional.empty() && m_nLastAnswerAt > 0;
    const int64_t previousAnswerAt = m_nLastAnswerAt;
    TakenAnswer a;
    a.address = m_state.InFlightAddress();
    a.function = request.function;
    a.firstSerial = request.firstSerial;
    a.lastSerial = request.serial;
    a.takenAt = now;
    a.bytes.assign(m_answer, m_answer + length);
    RxOutcome outcome = RxOutcome::WriteEcho;
    if (m_answer[1] == (request.function | kExceptionFlag)) {
        outcome = RxOutcome::Refused;
        a.kind = TakenAnswer::Kind::Refused;
        a.code = m_answer[2];
    } else if (m_answer[1] == kFuncReadHolding) {
        if (a.address == kRegLinkCheck) {
            outcome = RxOutcome::LinkCheck;
            a.kind = TakenAnswer::Kind::LinkCheck;
            m_bLineEchoes = m_bSawEcho;
            a.echoes = m_bLineEchoes;
            m_nLinkCheckAt = now;
            // Told at once: a host may go on (its next requests join this
            // burst) before the answer is proven.
            LinkEvent taken;
            taken.kind = LinkEventKind::LinkCheckAnswered;
            taken.count = m_bLineEchoes ? 1 : 0;
            Tell(taken);
        } else {
            outcome = RxOutcome::Value;
            a.kind = TakenAnswer::Kind::Read;
            a.word = static_cast<int16_t>(AnswerValue(m_answer));
        }
    } else {
        // The drive repeated the address and the value: it holds what was written.
        a.kind = TakenAnswer::Kind::Write;
        a.word = static_cast<int16_t>(static_cast<uint16_t>(request.value));
    }
    m_provisional.push_back(std::move(a));

    Drop(length);
    m_state.SetInFlightAddress(0);
    m_nCompleteLength = kNoCompleteLength;
    m_nLastAnswerAt = now;
    // A request that went out k + 1 times may still draw k late answers; the
    // next request waits for them, or for a silence twice as long as this
    // answer took.
    m_dLatencyMs = MsBetween(request.firstSentAt, now);
    if (request.sends == 1) {
        if (followsAnAnswer) {
            const double delayMs = MsBetween(previousAnswerAt, request.lastSentAt);
            if (delayMs >= 0.0 && delayMs <= LinkPolicy::kHostDelayAtMostMs)
                m_timing.AddHostDelay(delayMs);
        }
        m_timing.Add(MsBetween(request.lastSentAt, now));
        PublishQuietWindow();
    }
    m_state.SetBurstFull(static_cast<int>(m_provisional.size()) >= m_timing.BurstRoom());
    m_bAnsweredLate = request.sends > 1;
    m_state.SetStaleWaitMs(LinkPolicy::StaleWaitMs(m_state.AnswerTimeoutMs(), m_dLatencyMs));
    // Sends whose answer came damaged owe none any more.
    const int damaged = m_nDamagedOf == request.firstSerial ? m_nDamaged : 0;
    m_state.SetStaleAnswers(std::max(0, request.sends - 1 - damaged));
    return outcome;
}

double CReceiveHandler::AnswerWireMs() const
{
    // On a pseudo-terminal a copy's bytes take no time of their own beyond
    // the writer's pace, which the latencies carry.
    return m_state.LineIsWire() ? WireTimeMs(kReadAnswerLength, m_state.Baud()) : 0.0;
}

void CReceiveHandler::PublishQuietWindow()
{
    m_state.SetQuietWindowMs(m_timing.QuietWindowMs(AnswerWireMs(), m_state.AnswerTimeoutMs()));
}

void CReceiveHandler::OnLateAnswer()
{
    // The first late answer after a repeated request shows a drive that
    // answers every send, only later than the time-out (a drive that merely
    // lost a request would not answer the lost one). Decided once per request.
    if (!m_bAnsweredLate)
        return;
    m_bAnsweredLate = false;
    const double latency = m_dLatencyMs;
    if (latency <= m_state.AnswerTimeoutMs())
        return;
    // Waited for up to the stretch bound: a drive slower than that gives the
    // link up; one within it gets half its latency again as margin, as far
    // as that bound.
    const double most = LinkPolicy::StretchBoundMs(m_state.SetTimeoutMs());
    if (latency > most) {
        m_state.RequestGiveUp(GiveUpReason::TooSlow, static_cast<int>(std::lround(latency)));
        return;
    }
    const double wanted = std::min(most, std::ceil(latency * 1.5 / 10.0) * 10.0);
    m_state.SetAdaptedTimeoutMs(wanted);
    LinkEvent slow;
    slow.kind = LinkEventKind::SlowDrive;
    slow.value = static_cast<int>(std::lround(latency));
    slow.count = static_cast<int>(wanted);
    Tell(slow);
}

int64_t CReceiveHandler::QuietDue(int64_t lastSentAt) const
{
    const int baud = m_state.Baud();
    const double timeoutMs = m_state.AnswerTimeoutMs();
    // The surplus of a shifted burst is the drive's own answer to the last
    // request: it ends within the drive's latency of that send.
    int64_t due = lastSentAt + Counts(m_timing.QuietWindowMs(AnswerWireMs(), timeoutMs));
    // On a wire the line is quiet only after a frame's silence. Bytes after
    // the last answer: the line must fall silent first; a frame that may
    // still become an answer is waited for as long as an answer is.
    if (m_state.LineIsWire())
        due = std::max(due, m_nLastAnswerAt + Counts(InterFrameGapMs(baud)));
    if (m_nLastByteAt > m_nLastAnswerAt)
        due = std::max(due, m_nLastByteAt + Counts(InterFrameGapMs(baud)));
    if (m_nGathered > 0)
        due = std::max(due, m_nLastByteAt + Counts(timeoutMs));
    double watchMs = m_dLinkCheckWatchMs.load();
    if (watchMs == kWatchForTimeout)
        watchMs = timeoutMs;
    if (m_nLinkCheckAt >= 0 && watchMs > 0.0)
        due = std::max(due, m_nLinkCheckAt + Counts(watchMs));
    return due;
}

CommitResult CReceiveHandler::CommitIfQuiet(int64_t now, int64_t lastSentAt, int64_t& dueAt)
{
    SyncEpoch();
    if (m_bDistrust)
        return CommitResult::Distrusted;
    if (m_provisional.empty())
        return CommitResult::Nothing;
    const int64_t due = QuietDue(lastSentAt);
    if (now < due) {
        dueAt = due;
        return CommitResult::NotYet;
    }
    // A frame begun and never finished in a whole time-out is no answer.
    Drop(m_nGathered);
    m_state.SetGatheredCount(0);
    std::vector<LinkDelivery> proven;
    proven.reserve(m_provisional.size());
    bool linkCheck = false;
    for (TakenAnswer& a : m_provisional) {
        linkCheck = linkCheck || a.kind == TakenAnswer::Kind::LinkCheck;
        LinkDelivery d;
        d.proven = true;
        d.epoch = m_nEpoch;
        d.answer = std::move(a);
        proven.push_back(std::move(d));
    }
    m_provisional.clear();
    m_nLinkCheckAt = -1;
    m_timing.Prove();
    m_state.SetBurstFull(false);
    PublishQuietWindow();
    if (linkCheck)
        m_state.SetLinkFlag(1);
    m_delivery.Push(proven);
    PostDelivery();
    return CommitResult::Committed;
}

void CReceiveHandler::DropProvisional()
{
    for (const TakenAnswer& a : m_provisional) {
        if (a.kind != TakenAnswer::Kind::Write)
            continue;
        LinkEvent e;
        e.kind = LinkEventKind::WriteUnconfirmed;
        e.address = a.address;
        e.value = static_cast<uint16_t>(a.word);
        Tell(e);
    }
    m_provisional.clear();
    m_nLinkCheckAt = -1;
    m_timing.DropBurst();
    m_state.SetBurstFull(false);
}

void CReceiveHandler::Tell(LinkEvent e)
{
    LinkDelivery d;
    d.event = std::move(e);
    m_delivery.Push(std::move(d));
    PostDelivery();
}

void CReceiveHandler::PostDelivery()
{
    const WindowHandle owner = m_state.RxWindow() ? m_state.RxWindow() : m_state.MainWindow();
    m_sink.Post(owner, WM_LINK_DELIVER, 0, 0);
}

void CReceiveHandler::Emit(const LinkEvent& e)
{
    if (m_eventHook)
        m_eventHook(e);
}

void CReceiveHandler::Deliver()
{
    // One at a time: a box shown on the way runs a nested loop that may
    // deliver the rest.
    LinkDelivery d;
    while (m_delivery.Pop(d)) {
        if (d.proven)
            DeliverAnswer(d);
        else
            DeliverEvent(d.event);
    }
}

void CReceiveHandler::DeliverAnswer(const LinkDelivery& d)
{
    if (d.epoch != m_state.DriveEpoch())
        return;  // forgotten since it was proven (a lost link, another port)
    const TakenAnswer& a = d.answer;
    LinkEvent frame;
    frame.kind = LinkEventKind::FrameReceived;
    frame.address = a.address;
    frame.function = a.bytes.size() > 1 ? a.bytes[1] : 0;
    frame.bytes = a.bytes;
    switch (a.kind) {
    case TakenAnswer::Kind::Refused: {
        LinkEvent refused;
        refused.kind = LinkEventKind::Exception;
        refused.address = a.address;
        refused.function = a.function;
        refused.code = a.code;
        Emit(refused);
        break;
    }
    case TakenAnswer::Kind::LinkCheck: {
        LinkEvent echo;
        echo.kind = LinkEventKind::EchoLearned;
        echo.count = a.echoes ? 1 : 0;
        Emit(echo);
        m_sink.Post(m_state.MainWindow(), WM_REG_VALUE, kRegLinkCheck, 0);
        break;
    }
    case TakenAnswer::Kind::Read:
        if (!m_image.Store(a.address, a.word, a.firstSerial, a.lastSerial, d.epoch))
            return;
        if (m_monitorHook) {
            m_nHookAnswerAt = a.takenAt;
            m_monitorHook(a.address);
        }
        if (const WindowHandle target = m_state.TargetWindow(); target != 0)
            m_sink.Post(target, WM_REG_VALUE, static_cast<WPARAM>(a.address), static_cast<LPARAM>(a.word));
        break;
    case TakenAnswer::Kind::Write: {
        if (a.address != kRegLinkCheck)
            m_image.Store(a.address, a.word, a.firstSerial, a.lastSerial, d.epoch);
        LinkEvent written;
        written.kind = LinkEventKind::WriteAnswered;
        written.address = a.address;
        written.value = static_cast<uint16_t>(a.word);
        Emit(written);
        break;
    }
    }
    Emit(frame);
}

int64_t CReceiveHandler::AnswerTakenAtNs() const
{
    const IClock* clock = m_state.Clock();
    if (!clock || clock->Frequency() <= 0)
        return 0;
    const int64_t f = clock->Frequency();
    return m_nHookAnswerAt / f * 1'000'000'000 + m_nHookAnswerAt % f * 1'000'000'000 / f;
}

void CReceiveHandler::DeliverEvent(const LinkEvent& e)
{
    if (e.kind != LinkEventKind::CrcError) {
        Emit(e);
        return;
    }
    if (m_bBoxOpen) {
        // One box at a time: the others are counted where the user sees them.
        LinkEvent counted = e;
        counted.count = ++m_nCrcUnshown;
        Emit(counted);
        return;
    }
    Emit(e);
    if (!m_bShowsCrcBox)
        return;
    m_bBoxOpen = true;
    m_messageBox(kCrcErrorText, {}, MB_OK);
    m_bBoxOpen = false;
    m_nCrcUnshown = 0;
}

void CReceiveHandler::SetMessageBox(MessageBoxFunction messageBox)
{
    m_messageBox = messageBox ? std::move(messageBox) : MessageBoxFunction(ShowMessageBox);
}

void CReceiveHandler::ReportCrcError(int length, bool endsTheSlot)
{
    LinkEvent e;
    e.kind = LinkEventKind::CrcError;
    e.address = m_state.InFlightAddress();
    e.bytes.assign(m_answer, m_answer + length);
    m_nGathered = 0;
    m_nCompleteLength = kNoCompleteLength;
    m_state.SetGatheredCount(0);
    Tell(std::move(e));
    // Last, as for a valid answer: the worker moves on.
    if (endsTheSlot)
        m_state.SetBusFree(1);
}
