#include "link/ReceiveHandler.h"

#include "link/ModbusFrames.h"
#include "platform/core/MessageBox.h"

#include <algorithm>
#include <cstring>

CReceiveHandler::CReceiveHandler(LinkState& state, IMessageSink& sink) : m_state(state), m_sink(sink)
{
}

void CReceiveHandler::ClearRegisterImage()
{
    std::fill(std::begin(m_nRegImage), std::end(m_nRegImage), int16_t{0});
}

bool CReceiveHandler::OnMessage(uint32_t message)
{
    if (message != WM_RX_DATA)
        return false;
    OnRxData();
    return true;
}

void CReceiveHandler::OnRxData()
{
    IDrivePort* port = m_state.CurrentPort();
    if (!port)
        return;
    uint8_t received[kRxBufferSize];
    const int n = port->TakeReceived(received);
    OnBytes(received, std::clamp(n, 0, kRxBufferSize));
}

void CReceiveHandler::OnBytes(const uint8_t* bytes, int n)
{
    if (n <= 0 || !bytes)
        return;

    // The count is also reset elsewhere (give-up, disconnect, monitoring start);
    // a reset count means no answer is being gathered, so no length is known.
    int gathered = std::clamp(m_state.GatheredCount(), 0, kRxBufferSize);
    if (gathered == 0)
        m_nCompleteLength = kNoCompleteLength;

    // Bytes that do not fit are dropped: only bytes that never form an answer
    // can fill the buffer, and a reset of the count makes room again.
    const int taken = std::min(n, kRxBufferSize - gathered);
    std::memcpy(m_answer + gathered, bytes, static_cast<size_t>(taken));
    gathered += taken;
    m_state.SetGatheredCount(gathered);

    m_nCompleteLength = UpdateCompleteLength(m_answer, gathered, m_nCompleteLength);
    if (gathered != m_nCompleteLength)
        return;

    if (!IsAnswerValid(m_answer, gathered)) {
        // State first: the box runs a nested loop that may call us again. The
        // bus is freed last, as for a valid answer.
        m_nCompleteLength = kNoCompleteLength;
        m_state.SetGatheredCount(0);
        m_state.SetBusFree(1);
        ShowMessageBox(kCrcErrorText);
        return;
    }

    if (m_answer[1] == kFuncReadHolding) {
        const int address = m_state.InFlightAddress();
        if (address == kRegLinkCheck) {
            m_state.SetLinkFlag(1);
            m_sink.Post(m_state.MainWindow(), WM_REG_VALUE, kRegLinkCheck, 0);
        } else if (address >= 0 && address < kRegisterCount && m_answer[2] >= 2) {
            // An answer without a data word (byte count 0 or 1) carries no value.
            m_nRegImage[address] = static_cast<int16_t>(AnswerValue(m_answer));
            if (m_monitorHook)
                m_monitorHook(address);
            const WindowHandle target = m_state.TargetWindow();
            if (target != 0)
                m_sink.Post(target, WM_REG_VALUE, static_cast<WPARAM>(address),
                            static_cast<LPARAM>(m_nRegImage[address]));
        }
    }

    m_state.SetInFlightAddress(0);
    m_nCompleteLength = kNoCompleteLength;
    m_state.SetGatheredCount(0);
    // Last: the worker may send the next request as soon as it sees this.
    m_state.SetBusFree(1);
}
