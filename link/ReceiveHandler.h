#pragma once
// Turns the bytes that the current port received into answers, and answers
// into value notices: the register image, the answer buffer and its complete
// length live here. Runs on one thread at a time: the user-interface thread,
// or the link's threads under the drive link's receive lock.
//
// A read answer names no register, so an answer is taken for the request in
// flight only when nothing else can have caused it. Every received byte
// carries the serial of the last send before it arrived (the port tags it):
// bytes that arrived before a request's first send are never its answer. A
// request that went out k + 1 times may draw k more answers after the one
// taken; those are counted off (LinkState::StaleAnswers) and the scheduler
// sends no new request until they came or the line fell silent. An answer
// that no send is waiting for (a second drive at the same address, a drive
// answering twice) makes the link give up, and the values of its exchange are
// not taken. Beyond that: bytes that cannot start an answer are skipped, the
// echo of our own request is skipped (always for a read, whose echo cannot be
// mistaken for its answer; for a write once the link check has found that the
// line echoes), an exception answer ends the request as refused, and a
// write's answer must repeat the request's address and value.
//
// A drive that answers twice sends the same bytes twice. The next request
// goes out as soon as an answer is taken, so a second copy lands while the
// next request is on the line. The answers of the last kDoubledAnswerWindowMs
// (and an answer's wire time: a copy's own bytes take that long) are kept
// for that: an answer to the request in flight equal to one of them
// is held back (nothing filed, the bus stays taken) until the request's own
// answer would have come (HoldMs after the send). Was it a copy, that answer
// comes meanwhile and the two answers make the link give up; if none comes,
// it is taken as the answer.
#include "link/DrivePort.h"
#include "link/LinkEvents.h"
#include "link/LinkState.h"
#include "link/LinkTexts.h"
#include "link/RegisterScheduler.h"
#include "platform/core/MessageBox.h"
#include "platform/core/WindowMessages.h"

#include <cstdint>
#include <functional>

constexpr double kDoubledAnswerWindowMs = 5.0;
// How long after an answer's last byte a copy of it is looked for: beyond
// kDoubledAnswerWindowMs, the copy's own wire time at `baud`.
double DoubledAnswerWindowMs(int bytes, int baud);

// What one delivery of bytes came to.
enum class RxOutcome : int {
    Nothing = 0,    // no answer completed (more bytes awaited, or bytes dropped)
    Value = 1,      // a read answer filed in the register image
    LinkCheck = 2,  // the answer to the link check
    WriteEcho = 3,  // a write confirmed
    Refused = 4,    // an exception answer
    CrcError = 5,   // a complete answer failed its CRC
    Unasked = 6,    // an answer no send was waiting for: the link is given up
};

class CReceiveHandler {
public:
    CReceiveHandler(LinkState& state, IMessageSink& sink);

    // Called with the register's address for each valid read answer other
    // than the link check, after the image is written and before the notice
    // is posted.
    void SetMonitorHook(std::function<void(int address)> hook) { m_monitorHook = std::move(hook); }
    // Exceptions, CRC errors, confirmed writes, a slow drive and the frames taken.
    void SetEventHook(LinkEventHook hook) { m_eventHook = std::move(hook); }
    // Whether a CRC error also shows the "Data validation errors" box (the
    // default); a host without windows takes them from the events alone.
    void SetShowsCrcBox(bool shows) { m_bShowsCrcBox = shows; }
    // Shows that box from now on; an empty function restores ShowMessageBox.
    void SetMessageBox(MessageBoxFunction messageBox);

    // The one place where a window's message loop hands the link its
    // messages: true when `message` was the link's (WM_RX_DATA) and was handled.
    bool OnMessage(uint32_t message);

    // The WM_RX_DATA handler: takes the bytes of state.CurrentPort() and acts on
    // a completed answer. Bytes past the buffer's capacity are dropped. With
    // no bytes, an answer held back is taken once its hold is over.
    RxOutcome OnRxData();
    // The same with bytes given directly, as arriving now (tests, and hosts
    // without a port), or with the port's tags (see kUntagged).
    RxOutcome OnBytes(const uint8_t* bytes, int n);
    RxOutcome OnBytes(const uint8_t* bytes, const uint32_t* tags, int n);

    // The register image: the last value the drive sent for each register
    // since the port opened, from a read answer or from the answer to a write
    // that repeats the value written. A register is known once such an answer
    // came; a lost link, a Disconnect or another port (LinkState::
    // ForgetDriveValues) forgets them all, and an unknown register reads 0.
    void ClearRegisterImage();
    int16_t RegisterImage(int address) const;
    bool RegisterKnown(int address) const;
    const int16_t* RegisterImageData() const;
    // The two registers' values came from two exchanges one right after the
    // other, each sent once: nothing (no repeat, no wait) lies between the
    // two reads, so a pair joined from them is whole.
    bool ReadTogether(int first, int second) const;

    int CompleteLength() const { return m_nCompleteLength; }
    // Learned from each link check: the line gives back what we send.
    bool LineEchoes() const { return m_bLineEchoes; }
    // CRC errors that came while the "Data validation errors" box was open.
    int CrcErrorsWhileBoxOpen() const { return m_nCrcUnshown; }

private:
    // Length of the answer-shaped frame that starts the buffer (any answer
    // the link can get: a one-register read, a write, an exception): > 0 when
    // known, 0 when more bytes are needed, -1 when the first byte cannot start one.
    int FrameLengthAt(int at) const;
    // The frame at `at` of `length` bytes answers `request` by its shape and content.
    bool Answers(const InFlightRequest& request, int at, int length) const;
    // 1: the request's echo was skipped; 0: more bytes needed to tell; -1: no echo in front.
    int SkipEcho(const InFlightRequest& request);
    bool EchoExpected(const InFlightRequest& request, int echoesSeen) const;
    // More complete answers behind the one at the front than sends left to answer.
    bool SurplusBehind(const InFlightRequest& request, int length) const;
    // Complete, valid answers (echoes of `request` skipped) behind the front one.
    int AnswersBehind(const InFlightRequest& request, int length) const;
    void Drop(int count);
    // The answer at the front, come last at `arrivedAt`.
    RxOutcome Complete(const InFlightRequest& request, int length, int64_t arrivedAt);
    // The answers kept for the doubled-answer check.
    void Remember(int length, int64_t at);
    bool SeenRecently(int length, int64_t now) const;
    // Holds back the answer at the front (it equals a recent one); false when
    // it is to be taken now, with `arrivedAt` the clock count it came at.
    bool HoldBack(const InFlightRequest& request, int length, int64_t now, int64_t& arrivedAt);
    // How long after its send a request's answer may still come: half as
    // much again as the drive took from a send to an answer's last byte the
    // last time, and a millisecond, within the time-out. A held answer is
    // taken then; were bytes received after it, once the line has also been
    // silent for the inter-frame gap.
    double HoldMs() const;
    // A held answer that will not be taken as held: the worker stops waiting on it.
    void DropHold();
    // A late answer to a repeated request came: the drive answers every send, late.
    void OnLateAnswer();
    // An answer nobody waits for: nothing more is taken until the link is given up.
    RxOutcome Distrust(GiveUpReason why);
    void ReportCrcError(int length);
    void Emit(LinkEvent e);
    double MsSince(int64_t at) const;
    double MsBetween(int64_t from, int64_t to) const;
    int64_t Counts(double ms) const;

    // Dropped when the state's drive epoch moves on (SyncEpoch).
    void SyncEpoch() const;
    void Store(int address, int16_t value, const InFlightRequest& request);

    LinkState& m_state;
    IMessageSink& m_sink;
    std::function<void(int address)> m_monitorHook;
    LinkEventHook m_eventHook;
    uint8_t m_answer[kRxBufferSize];
    uint32_t m_tag[kRxBufferSize];  // each gathered byte's send serial
    int m_nSlave = kSlaveAddress;   // the address answers must come from
    int m_nGathered = 0;  // mirrors the process-wide gathered count while we run
    int m_nCompleteLength = kNoCompleteLength;

    struct ReadStamp {
        uint32_t firstSerial = 0;
        uint32_t lastSerial = 0;
    };
    mutable int16_t m_nRegImage[kRegisterCount] = {};
    mutable bool m_bKnown[kRegisterCount] = {};
    mutable ReadStamp m_stamp[kRegisterCount] = {};
    mutable uint32_t m_nEpoch = 0;
    mutable bool m_bDistrust = false;  // an unasked answer came; until the link is given up

    uint32_t m_nEchoRequest = 0;  // first serial of the request whose echoes are counted
    int m_nEchoes = 0;            // ... and how many of them were skipped
    bool m_bSawEcho = false;
    bool m_bLineEchoes = false;
    // The answer taken last came after repeats; its first send's latency.
    bool m_bAnsweredLate = false;
    double m_dLatencyMs = 0.0;
    struct RecentAnswer {
        uint8_t bytes[8] = {};  // the longest answer the link takes
        int length = 0;
        int64_t at = 0;         // clock count of its last byte
    };
    // More than complete within the window on any serial line; should more
    // come (a pseudo-terminal), every answer within the window of the last
    // one let go is held.
    static constexpr int kRecentAnswers = 64;
    static constexpr int64_t kNeverEvicted = INT64_MIN;
    RecentAnswer m_recent[kRecentAnswers];
    int m_nRecentNext = 0;
    int64_t m_nEvictedAt = kNeverEvicted;  // the newest answer let go of
    struct HeldAnswer {
        int length = 0;  // 0: none held; else at the buffer's front
        uint32_t serial = 0;
        int64_t arrivedAt = 0;
    };
    HeldAnswer m_held;
    // From the send to the last byte of the latest answer to a request sent
    // once; below 0 before any.
    double m_dAnswerLatencyMs = -1.0;
    bool m_bShowsCrcBox = true;
    MessageBoxFunction m_messageBox = ShowMessageBox;
    bool m_bBoxOpen = false;
    int m_nCrcUnshown = 0;
};
