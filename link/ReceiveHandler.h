#pragma once
// Turns the bytes that the current port received into answers, and answers
// into value notices: the register image, the answer buffer and its complete
// length live here. Runs on the user-interface thread only.
#include "link/DrivePort.h"
#include "link/LinkState.h"
#include "link/LinkTexts.h"
#include "link/RegisterScheduler.h"
#include "platform/core/WindowMessages.h"

#include <cstdint>
#include <functional>

class CReceiveHandler {
public:
    CReceiveHandler(LinkState& state, IMessageSink& sink);

    // Called with the register's address for each valid read answer other
    // than the link check, after the image is written and before the notice
    // is posted.
    void SetMonitorHook(std::function<void(int address)> hook) { m_monitorHook = std::move(hook); }

    // The one place where a window's message loop hands the link its
    // messages: true when `message` was the link's (WM_RX_DATA) and was handled.
    bool OnMessage(uint32_t message);

    // The WM_RX_DATA handler: takes the bytes of state.CurrentPort() and acts on
    // a completed answer. Bytes past the buffer's capacity are dropped.
    void OnRxData();
    // The same with bytes given directly (tests, and hosts without a port).
    void OnBytes(const uint8_t* bytes, int n);

    void ClearRegisterImage();
    int16_t RegisterImage(int address) const { return m_nRegImage[address]; }
    const int16_t* RegisterImageData() const { return m_nRegImage; }
    int CompleteLength() const { return m_nCompleteLength; }

private:
    LinkState& m_state;
    IMessageSink& m_sink;
    std::function<void(int address)> m_monitorHook;
    uint8_t m_answer[kRxBufferSize];
    int m_nCompleteLength = kNoCompleteLength;
    int16_t m_nRegImage[kRegisterCount] = {};
};
