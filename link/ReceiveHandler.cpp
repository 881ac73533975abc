#include "link/ReceiveHandler.h"

#include "link/ModbusFrames.h"
#include "platform/core/MessageBox.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kRequestLength = 8;
constexpr int kExceptionLength = 5;
constexpr int kExceptionFlag = 0x80;
constexpr int kReadAnswerLength = 7;  // one register: byte count 2

}  // namespace

CReceiveHandler::CReceiveHandler(LinkState& state, IMessageSink& sink)
    : m_state(state), m_sink(sink), m_nEpoch(state.DriveEpoch())
{
}

void CReceiveHandler::ClearRegisterImage()
{
    std::fill(std::begin(m_nRegImage), std::end(m_nRegImage), int16_t{0});
    std::fill(std::begin(m_bKnown), std::end(m_bKnown), false);
}

void CReceiveHandler::SyncEpoch() const
{
    const uint32_t epoch = m_state.DriveEpoch();
    if (epoch == m_nEpoch)
        return;
    m_nEpoch = epoch;
    std::fill(std::begin(m_nRegImage), std::end(m_nRegImage), int16_t{0});
    std::fill(std::begin(m_bKnown), std::end(m_bKnown), false);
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

void CReceiveHandler::Store(int address, int16_t value)
{
    SyncEpoch();
    m_nRegImage[address] = value;
    m_bKnown[address] = true;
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
    const int n = port->TakeReceived(received);
    return OnBytes(received, std::clamp(n, 0, kRxBufferSize));
}

void CReceiveHandler::Emit(LinkEvent e)
{
    if (m_eventHook)
        m_eventHook(e);
}

void CReceiveHandler::Drop(int count)
{
    count = std::clamp(count, 0, m_nGathered);
    std::memmove(m_answer, m_answer + count, static_cast<size_t>(m_nGathered - count));
    m_nGathered -= count;
    m_nCompleteLength = kNoCompleteLength;
}

int CReceiveHandler::AnswerLength(const InFlightRequest& request) const
{
    if (m_nGathered < 1)
        return 0;
    if (m_answer[0] != kSlaveAddress)
        return -1;
    if (m_nGathered < 2)
        return 0;
    const int function = m_answer[1];
    if (function == (request.function | kExceptionFlag))
        return kExceptionLength;
    if (function != request.function)
        return -1;
    if (function == kFuncWriteSingle)
        return kRequestLength;
    if (m_nGathered < 3)
        return 0;
    // One register was asked for: any other byte count is no answer to it.
    return m_answer[2] == 2 ? kReadAnswerLength : -1;
}

bool CReceiveHandler::SkipEcho(const InFlightRequest& request)
{
    if (m_bEchoDecided)
        return true;
    // A read's echo can never be its answer, so it is skipped wherever it
    // comes; a write's echo equals its answer and is skipped only on a line
    // known to echo.
    if (request.function != kFuncReadHolding && !m_bLineEchoes) {
        m_bEchoDecided = true;
        return true;
    }
    uint8_t echo[kRequestLength];
    request.Frame(echo);
    const int k = std::min(m_nGathered, kRequestLength);
    if (std::memcmp(m_answer, echo, static_cast<size_t>(k)) != 0) {
        m_bEchoDecided = true;  // no echo in front of this answer
        return true;
    }
    if (k < kRequestLength)
        return false;  // so far it reads like the echo
    Drop(kRequestLength);
    m_bEchoDecided = true;
    m_bSawEcho = true;
    return true;
}

void CReceiveHandler::DrainUnasked(const InFlightRequest& request)
{
    while (m_nGathered > 0 && m_state.StaleAnswers() > 0) {
        const int length = AnswerLength(request);
        if (length < 0) {
            Drop(1);
            continue;
        }
        if (length == 0 || m_nGathered < length)
            return;  // keep the start of a late answer for the next delivery
        const bool late = IsAnswerValid(m_answer, length);
        Drop(late ? length : 1);
        if (late)
            m_state.SetStaleAnswers(m_state.StaleAnswers() - 1);
    }
    Drop(m_nGathered);
}

RxOutcome CReceiveHandler::OnBytes(const uint8_t* bytes, int n)
{
    if (n <= 0 || !bytes)
        return RxOutcome::Nothing;

    const InFlightRequest request = m_state.Request();
    const bool inFlight = m_state.BusFree() == 0;
    // The count is also reset elsewhere (give-up, disconnect, monitoring
    // start, a repeat); a reset count, or a new send, means the bytes gathered
    // so far belong to no answer that can still come.
    const int outside = std::clamp(m_state.GatheredCount(), 0, kRxBufferSize);
    const bool resetOutside = outside == 0 && m_nGathered > 0;
    m_nGathered = std::min(m_nGathered, outside);
    if (resetOutside || request.serial != m_nSerial) {
        m_nGathered = 0;
        m_nCompleteLength = kNoCompleteLength;
        m_nSerial = request.serial;
        m_bEchoDecided = false;
        m_bSawEcho = false;
    }

    // Bytes that do not fit are dropped: only bytes that never form an answer
    // can fill the buffer, and a reset of the count makes room again.
    const int taken = std::min(n, kRxBufferSize - m_nGathered);
    std::memcpy(m_answer + m_nGathered, bytes, static_cast<size_t>(taken));
    m_nGathered += taken;

    RxOutcome outcome = RxOutcome::Nothing;
    if (!inFlight) {
        DrainUnasked(request);
    } else {
        for (;;) {
            if (!SkipEcho(request))
                break;
            const int length = AnswerLength(request);
            if (length < 0) {
                Drop(1);
                continue;
            }
            if (length > 0)
                m_nCompleteLength = length;
            if (length == 0 || m_nGathered < length)
                break;
            if (!IsAnswerValid(m_answer, length)) {
                m_state.SetStaleAnswers(std::max(0, request.sends - 1));
                ReportCrcError(length);
                return RxOutcome::CrcError;
            }
            if (request.function == kFuncWriteSingle && m_answer[1] == kFuncWriteSingle) {
                uint8_t asked[kRequestLength];
                request.Frame(asked);
                if (std::memcmp(m_answer + 2, asked + 2, 4) != 0) {
                    Drop(length);  // another write's answer: not ours
                    continue;
                }
            }
            outcome = Complete(request, length);
            break;
        }
    }
    m_state.SetGatheredCount(m_nGathered);
    if (outcome != RxOutcome::Nothing)
        m_state.SetBusFree(1);  // last: the worker may send the next request as soon as it sees this
    return outcome;
}

RxOutcome CReceiveHandler::Complete(const InFlightRequest& request, int length)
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
            Store(address, static_cast<int16_t>(AnswerValue(m_answer)));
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
            Store(address, static_cast<int16_t>(static_cast<uint16_t>(request.value)));
        LinkEvent written;
        written.kind = LinkEventKind::WriteAnswered;
        written.address = address;
        written.value = request.value;
        Emit(written);
    }
    Emit(frame);

    Drop(length);
    m_state.SetInFlightAddress(0);
    m_nCompleteLength = kNoCompleteLength;
    // A request that went out k + 1 times may still draw k late answers.
    m_state.SetStaleAnswers(std::max(0, request.sends - 1));
    DrainUnasked(request);
    return outcome;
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
    m_bBoxOpen = true;
    ShowMessageBox(kCrcErrorText);
    m_bBoxOpen = false;
    m_nCrcUnshown = 0;
}
