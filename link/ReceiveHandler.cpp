#include "link/ReceiveHandler.h"

#include "link/ModbusFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kRequestLength = 8;
constexpr int kExceptionLength = 5;
constexpr int kExceptionFlag = 0x80;
constexpr int kReadAnswerLength = 7;  // one register: byte count 2
// A drive found slower than the time-out is waited for up to this many times
// the time-out set; beyond that the link is given up with the latency named.
constexpr double kMostStretch = 10.0;

}  // namespace

CReceiveHandler::CReceiveHandler(LinkState& state, IMessageSink& sink)
    : m_state(state), m_sink(sink), m_nEpoch(state.DriveEpoch())
{
}

void CReceiveHandler::ClearRegisterImage()
{
    std::fill(std::begin(m_nRegImage), std::end(m_nRegImage), int16_t{0});
    std::fill(std::begin(m_bKnown), std::end(m_bKnown), false);
    std::fill(std::begin(m_stamp), std::end(m_stamp), ReadStamp{});
}

void CReceiveHandler::SyncEpoch() const
{
    const uint32_t epoch = m_state.DriveEpoch();
    if (epoch == m_nEpoch)
        return;
    m_nEpoch = epoch;
    std::fill(std::begin(m_nRegImage), std::end(m_nRegImage), int16_t{0});
    std::fill(std::begin(m_bKnown), std::end(m_bKnown), false);
    std::fill(std::begin(m_stamp), std::end(m_stamp), ReadStamp{});
    m_bDistrust = false;
}

int16_t CReceiveHandler::RegisterImage(int address) const
{
    SyncEpoch();
    return IsRegisterAddress(address) ? m_nRegImage[address] : int16_t{0};
}

bool CReceiveHandler::RegisterKnown(int address) const
{
    SyncEpoch();
    return IsRegisterAddress(address) && m_bKnown[address];
}

const int16_t* CReceiveHandler::RegisterImageData() const
{
    SyncEpoch();
    return m_nRegImage;
}

bool CReceiveHandler::ReadTogether(int first, int second) const
{
    if (!RegisterKnown(first) || !RegisterKnown(second))
        return false;
    const ReadStamp& a = m_stamp[first];
    const ReadStamp& b = m_stamp[second];
    return a.firstSerial == a.lastSerial && b.firstSerial == b.lastSerial && b.firstSerial == a.lastSerial + 1;
}

void CReceiveHandler::Store(int address, int16_t value, const InFlightRequest& request)
{
    SyncEpoch();
    m_nRegImage[address] = value;
    m_bKnown[address] = true;
    m_stamp[address] = {request.firstSerial, request.serial};
}

bool CReceiveHandler::OnMessage(uint32_t message)
{
    if (message != WM_RX_DATA)
        return false;
    OnRxData();
    return true;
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

void CReceiveHandler::Emit(LinkEvent e)
{
    if (m_eventHook)
        m_eventHook(e);
}

double CReceiveHandler::MsSince(int64_t at) const
{
    const IClock* clock = m_state.Clock();
    return clock ? MsBetween(at, clock->Now()) : 0.0;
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

int CReceiveHandler::FrameLengthAt(int at) const
{
    const int have = m_nGathered - at;
    if (have < 1)
        return 0;
    if (m_answer[at] != m_nSlave)
        return -1;  // not from our drive: another one on the bus, or noise
    if (have < 2)
        return 0;
    switch (m_answer[at + 1]) {
    case kFuncReadHolding:
        if (have < 3)
            return 0;
        // One register is all the link ever asks for: any other byte count is no answer.
        return m_answer[at + 2] == 2 ? kReadAnswerLength : -1;
    case kFuncWriteSingle:
        return kRequestLength;
    case kFuncReadHolding | kExceptionFlag:
    case kFuncWriteSingle | kExceptionFlag:
        return kExceptionLength;
    default:
        return -1;
    }
}

bool CReceiveHandler::Answers(const InFlightRequest& request, int at, int length) const
{
    const int function = m_answer[at + 1];
    if (function == (request.function | kExceptionFlag))
        return length == kExceptionLength;
    if (function != request.function)
        return false;
    if (function == kFuncWriteSingle) {
        uint8_t asked[kRequestLength];
        request.Frame(asked);
        return std::memcmp(m_answer + at + 2, asked + 2, 4) == 0;
    }
    return length == kReadAnswerLength;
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
    return AnswersBehind(request, length) > request.sends - 1;
}

int CReceiveHandler::AnswersBehind(const InFlightRequest& request, int length) const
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
    return answers;
}

void CReceiveHandler::Remember(int length, int64_t at)
{
    RecentAnswer& r = m_recent[m_nRecentNext];
    m_nRecentNext = (m_nRecentNext + 1) % kRecentAnswers;
    if (r.length > 0)
        m_nEvictedAt = std::max(m_nEvictedAt, r.at);
    r.length = std::min(length, static_cast<int>(sizeof r.bytes));
    std::memcpy(r.bytes, m_answer, static_cast<size_t>(r.length));
    r.at = at;
}

double DoubledAnswerWindowMs(int bytes, int baud)
{
    return kDoubledAnswerWindowMs + WireTimeMs(bytes, baud);
}

bool CReceiveHandler::SeenRecently(int length, int64_t now) const
{
    const int64_t window = Counts(DoubledAnswerWindowMs(length, m_state.Baud()));
    // An answer of the window no longer kept (more came within it than the
    // ring holds) may be the one this copies.
    if (m_nEvictedAt != kNeverEvicted && now - m_nEvictedAt < window)
        return true;
    for (const RecentAnswer& r : m_recent)
        if (r.length == length && now - r.at < window &&
            std::memcmp(r.bytes, m_answer, static_cast<size_t>(length)) == 0)
            return true;
    return false;
}

double CReceiveHandler::HoldMs() const
{
    const double timeout = m_state.AnswerTimeoutMs();
    const double latency = m_dAnswerLatencyMs >= 0.0 ? m_dAnswerLatencyMs : timeout;
    return std::min(timeout, 1.5 * latency + 1.0);
}

bool CReceiveHandler::HoldBack(const InFlightRequest& request, int length, int64_t now, int64_t& arrivedAt)
{
    arrivedAt = now;
    if (!m_state.Clock())
        return false;
    if (m_held.length == 0) {
        if (!SeenRecently(length, now))
            return false;
        m_held = {length, request.serial, now};
    }
    arrivedAt = m_held.arrivedAt;
    // The request's own answer, were the held one a copy, comes within the
    // drive's latency of the send (a copy counts as this request's only when
    // it came after the send). Whatever comes after it (noise, part of an
    // answer) moves the release on by the inter-frame gap.
    int64_t due = request.lastSentAt + Counts(HoldMs());
    if (m_state.LastReceiveAt() > m_held.arrivedAt)
        due = std::max(due, m_state.LastReceiveAt() + Counts(InterFrameGapMs(m_state.Baud())));
    if (now >= due) {
        m_held = {};  // released; the worker sees the bus freed
        return false;
    }
    m_state.SetHeldUntil(due);
    return true;
}

void CReceiveHandler::DropHold()
{
    if (m_held.length == 0)
        return;
    m_held = {};
    m_state.SetHeldUntil(LinkState::kNotHeld);
}

RxOutcome CReceiveHandler::Distrust(GiveUpReason why)
{
    m_bDistrust = true;
    Drop(m_nGathered);
    m_state.RequestGiveUp(why);
    return RxOutcome::Unasked;
}

RxOutcome CReceiveHandler::OnBytes(const uint8_t* bytes, const uint32_t* tags, int n)
{
    // No bytes: a look again at an answer held back, whose hold may be over.
    const bool recheck = n <= 0 || !bytes;
    if (recheck && m_held.length == 0)
        return RxOutcome::Nothing;
    if (recheck)
        n = 0;
    SyncEpoch();
    const IClock* clock = m_state.Clock();
    const int64_t now = clock ? clock->Now() : 0;
    if (clock && !recheck)
        m_state.SetLastReceiveAt(now);

    const InFlightRequest request = m_state.Request();
    const bool inFlight = m_state.BusFree() == 0;
    // The address the request went to; before any, the one set.
    m_nSlave = request.function != 0 ? request.slave : m_state.SlaveAddress();
    // The count is also reset elsewhere (give-up, disconnect, monitoring
    // start); a reset count means the bytes gathered so far are to be dropped.
    const int outside = std::clamp(m_state.GatheredCount(), 0, kRxBufferSize);
    if (outside == 0 && m_nGathered > 0)
        m_nCompleteLength = kNoCompleteLength;
    m_nGathered = std::min(m_nGathered, outside);
    if (m_held.length > 0 && (m_nGathered < m_held.length || !inFlight || request.serial != m_held.serial))
        DropHold();  // dropped, or the request it was held for is no longer on the line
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
    if (m_bDistrust) {
        DropHold();
        Drop(m_nGathered);
    }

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
        const bool mayAnswer = awaiting && m_tag[0] >= request.firstSerial;
        if (mayAnswer && length > 0 && Answers(request, 0, std::min(length, m_nGathered)))
            m_nCompleteLength = length;
        if (length == 0 || m_nGathered < length)
            break;

        if (!IsAnswerValid(m_answer, length)) {
            // Damaged: reported when it can only be the answer to the latest send
            // (the request's own frame shape, arriving after that send). Anything
            // older is a leftover of a send given up on; the bytes after its first
            // are looked at again.
            const int function = m_answer[1];
            if (awaiting && m_tag[0] >= request.serial &&
                (function == request.function || function == (request.function | kExceptionFlag))) {
                m_state.SetStaleWaitMs(std::max(m_state.AnswerTimeoutMs() + kRepeatPauseMs,
                                                2.0 * MsSince(request.firstSentAt)));
                m_state.SetStaleAnswers(std::max(0, request.sends - 1));
                ReportCrcError(length);
                return RxOutcome::CrcError;
            }
            Drop(1);
            continue;
        }

        if (mayAnswer && Answers(request, 0, length)) {
            if (SurplusBehind(request, length) || (m_held.length > 0 && AnswersBehind(request, length) > 0)) {
                m_held = {};
                outcome = Distrust(GiveUpReason::DuplicateAnswer);
                break;
            }
            int64_t arrivedAt = now;
            if (HoldBack(request, length, now, arrivedAt))
                break;  // nothing filed, the bus stays taken
            outcome = Complete(request, length, arrivedAt);
            answered = true;
            continue;  // what follows: late answers to its repeats
        }
        // An answer, but not to the request in flight: a late one owed to an
        // earlier send, or one that nothing was waiting for.
        if (m_state.TakeStaleAnswer()) {
            Remember(length, now);
            Drop(length);
            OnLateAnswer();
            continue;
        }
        outcome = Distrust(m_state.WroteOff() ? GiveUpReason::LateAfterWriteOff : GiveUpReason::DuplicateAnswer);
        break;
    }
    m_state.SetGatheredCount(m_nGathered);
    if (answered)
        m_state.SetBusFree(1);  // last: the worker may send the next request as soon as it sees this
    return outcome;
}

RxOutcome CReceiveHandler::Complete(const InFlightRequest& request, int length, int64_t arrivedAt)
{
    RxOutcome outcome = RxOutcome::WriteEcho;
    const int address = m_state.InFlightAddress();
    LinkEvent frame;
    frame.kind = LinkEventKind::FrameReceived;
    frame.address = address;
    frame.function = m_answer[1];
    frame.bytes.assign(m_answer, m_answer + length);

    if (m_answer[1] == (request.function | kExceptionFlag)) {
        outcome = RxOutcome::Refused;
        LinkEvent refused;
        refused.kind = LinkEventKind::Exception;
        refused.address = address;
        refused.function = request.function;
        refused.code = m_answer[2];
        Emit(refused);
    } else if (m_answer[1] == kFuncReadHolding) {
        if (address == kRegLinkCheck) {
            outcome = RxOutcome::LinkCheck;
            m_bLineEchoes = m_bSawEcho;
            LinkEvent echo;
            echo.kind = LinkEventKind::EchoLearned;
            echo.count = m_bLineEchoes ? 1 : 0;
            Emit(echo);
            m_state.SetLinkFlag(1);
            m_sink.Post(m_state.MainWindow(), WM_REG_VALUE, kRegLinkCheck, 0);
        } else if (IsRegisterAddress(address)) {
            outcome = RxOutcome::Value;
            Store(address, static_cast<int16_t>(AnswerValue(m_answer)), request);
            if (m_monitorHook)
                m_monitorHook(address);
            const WindowHandle target = m_state.TargetWindow();
            if (target != 0)
                m_sink.Post(target, WM_REG_VALUE, static_cast<WPARAM>(address),
                            static_cast<LPARAM>(m_nRegImage[address]));
        }
    } else {
        // The drive repeated the address and the value: it holds what was written.
        if (IsRegisterAddress(address) && address != kRegLinkCheck)
            Store(address, static_cast<int16_t>(static_cast<uint16_t>(request.value)), request);
        LinkEvent written;
        written.kind = LinkEventKind::WriteAnswered;
        written.address = address;
        written.value = request.value;
        Emit(written);
    }
    Emit(frame);

    Remember(length, arrivedAt);
    Drop(length);
    m_state.SetInFlightAddress(0);
    m_nCompleteLength = kNoCompleteLength;
    // A request that went out k + 1 times may still draw k late answers; the
    // next request waits for them, or for a silence twice as long as this
    // answer took.
    m_dLatencyMs = MsBetween(request.firstSentAt, arrivedAt);
    if (request.sends == 1)
        m_dAnswerLatencyMs = m_dLatencyMs;
    m_bAnsweredLate = request.sends > 1;
    m_state.SetStaleWaitMs(std::max(m_state.AnswerTimeoutMs() + kRepeatPauseMs, 2.0 * m_dLatencyMs));
    m_state.SetStaleAnswers(std::max(0, request.sends - 1));
    return outcome;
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
    // Waited for up to kMostStretch times the time-out set: a drive slower
    // than that gives the link up; one within it gets half its latency again
    // as margin, as far as that bound.
    const double most = kMostStretch * m_state.SetTimeoutMs();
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
    Emit(slow);
}

void CReceiveHandler::SetMessageBox(MessageBoxFunction messageBox)
{
    m_messageBox = messageBox ? std::move(messageBox) : MessageBoxFunction(ShowMessageBox);
}

void CReceiveHandler::ReportCrcError(int length)
{
    LinkEvent e;
    e.kind = LinkEventKind::CrcError;
    e.address = m_state.InFlightAddress();
    e.bytes.assign(m_answer, m_answer + length);
    // State first: the box runs a nested loop that may call us again. The
    // bus is freed last, as for a valid answer.
    m_nGathered = 0;
    m_nCompleteLength = kNoCompleteLength;
    m_state.SetGatheredCount(0);
    m_state.SetBusFree(1);
    if (m_bBoxOpen) {
        // One box at a time: the others are counted where the user sees them.
        e.count = ++m_nCrcUnshown;
        Emit(e);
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
