#pragma once
// Turns the bytes that the current port received into answers, and answers
// into value notices: the register image, the answer buffer and its complete
// length live here. Runs on the user-interface thread only.
//
// A real line is not clean, so only an answer to the request in flight is
// assembled: bytes that cannot start one are skipped, the echo of our own
// request is skipped (always for a read, whose echo cannot be mistaken for
// its answer; for a write once the link check has found that the line
// echoes), an exception answer ends the request as refused, and a write's
// answer must repeat the request's address and value. What arrives while no
// request is in flight is no answer: late answers to the last request are
// counted off, everything else is dropped.
#include "link/DrivePort.h"
#include "link/LinkEvents.h"
#include "link/LinkState.h"
#include "link/LinkTexts.h"
#include "link/RegisterScheduler.h"
#include "platform/core/WindowMessages.h"

#include <cstdint>
#include <functional>

// What one delivery of bytes came to.
enum class RxOutcome : int {
    Nothing = 0,    // no answer completed (more bytes awaited, or bytes dropped)
    Value = 1,      // a read answer filed in the register image
    LinkCheck = 2,  // the answer to the link check
    WriteEcho = 3,  // a write confirmed
    Refused = 4,    // an exception answer
    CrcError = 5,   // a complete answer failed its CRC
};

class CReceiveHandler {
public:
    CReceiveHandler(LinkState& state, IMessageSink& sink);

    // Called with the register's address for each valid read answer other
    // than the link check, after the image is written and before the notice
    // is posted.
    void SetMonitorHook(std::function<void(int address)> hook) { m_monitorHook = std::move(hook); }
    // Exceptions, CRC errors, confirmed writes and the frames taken.
    void SetEventHook(LinkEventHook hook) { m_eventHook = std::move(hook); }

    // The one place where a window's message loop hands the link its
    // messages: true when `message` was the link's (WM_RX_DATA) and was handled.
    bool OnMessage(uint32_t message);

    // The WM_RX_DATA handler: takes the bytes of state.CurrentPort() and acts on
    // a completed answer. Bytes past the buffer's capacity are dropped.
    RxOutcome OnRxData();
    // The same with bytes given directly (tests, and hosts without a port).
    RxOutcome OnBytes(const uint8_t* bytes, int n);

    // The register image: the last value the drive sent for each register
    // since the port opened, from a read answer or from the answer to a write
    // that repeats the value written. A register is known once such an answer
    // came; a lost link, a Disconnect or another port (LinkState::
    // ForgetDriveValues) forgets them all, and an unknown register reads 0.
    void ClearRegisterImage();
    int16_t RegisterImage(int address) const;
    bool RegisterKnown(int address) const;
    const int16_t* RegisterImageData() const;
    int CompleteLength() const { return m_nCompleteLength; }
    // Learned from each link check: the line gives back what we send.
    bool LineEchoes() const { return m_bLineEchoes; }
    // CRC errors that came while the "Data validation errors" box was open.
    int CrcErrorsWhileBoxOpen() const { return m_nCrcUnshown; }

private:
    // Length of the answer to `request` that starts the buffer: > 0 when
    // known, 0 when more bytes are needed, -1 when the first byte cannot
    // start one.
    int AnswerLength(const InFlightRequest& request) const;
    // Skips the request's echo at the front; false when more bytes are needed to tell.
    bool SkipEcho(const InFlightRequest& request);
    void Drop(int count);
    // Counts off late answers to the last request; drops all else.
    void DrainUnasked(const InFlightRequest& request);
    RxOutcome Complete(const InFlightRequest& request, int length);
    void ReportCrcError(int length);
    void Emit(LinkEvent e);

    LinkState& m_state;
    IMessageSink& m_sink;
    std::function<void(int address)> m_monitorHook;
    LinkEventHook m_eventHook;
    uint8_t m_answer[kRxBufferSize];
    int m_nGathered = 0;  // mirrors the process-wide gathered count while we run
    int m_nCompleteLength = kNoCompleteLength;
    // Dropped when the state's drive epoch moves on (SyncEpoch).
    void SyncEpoch() const;
    void Store(int address, int16_t value);
    mutable int16_t m_nRegImage[kRegisterCount] = {};
    mutable bool m_bKnown[kRegisterCount] = {};
    mutable uint32_t m_nEpoch = 0;

    uint32_t m_nSerial = 0;       // of the send the gathered bytes belong to
    bool m_bEchoDecided = false;  // the front of this send's bytes was checked for its echo
    bool m_bSawEcho = false;      // ... and the echo was there
    bool m_bLineEchoes = false;
    bool m_bBoxOpen = false;
    int m_nCrcUnshown = 0;
};
