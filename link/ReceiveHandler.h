#pragma once
// Turns the bytes that the current port received into answers, proves them
// at quiet points and hands the proven ones to the link's owner.
//
// Three jobs, on two sides:
// - On the link's threads (the port's as bytes come, the worker's at a quiet
//   point; one at a time under the drive link's receive lock): the answer to
//   the request in flight is assembled (AnswerFraming), matched to it, and
//   taken as provisional: the exchange ends at once and the next request goes
//   out. Every received byte carries the serial of the last send before it
//   arrived (the port tags it): bytes that arrived before a request's first
//   send are never its answer; an answer that ends sooner after its send than
//   the drive can answer is none either. A request that went out k + 1 times
//   may draw k more answers after the one taken; those are counted off
//   (LinkState::StaleAnswers). An answer that no send is waiting for (a
//   second device, a drive answering twice) makes the link give up, and
//   nothing provisional is kept. Beyond that: bytes that cannot start an
//   answer are skipped, the echo of our own request is skipped (always for a
//   read, whose echo cannot be mistaken for its answer; for a write once the
//   link check has found that the line echoes), an exception answer ends the
//   request as refused, and a write's answer must repeat the request's
//   address and value.
// - At a quiet point (CommitIfQuiet, asked by the worker once a burst ends):
//   a read answer names no register, so one answer too many would shift
//   every later one onto the next register; the surplus then comes after the
//   burst's last request. Once the line stayed quiet for that long
//   (CAnswerTiming) the burst is committed, whole.
// - On the owner's thread (Deliver, on WM_LINK_DELIVER): proven values go
//   into the register image, the monitor hook and value notices, in the
//   order they were taken, with the events of the link.
#include "link/AnswerTiming.h"
#include "link/DrivePort.h"
#include "link/LinkDelivery.h"
#include "link/FrameTap.h"
#include "link/LinkEvents.h"
#include "link/LinkState.h"
#include "link/LinkTexts.h"
#include "link/RegisterImage.h"
#include "platform/core/MessageBox.h"
#include "platform/core/WindowMessages.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// What one delivery of bytes came to.
enum class RxOutcome : int {
    Nothing = 0,    // no answer completed (more bytes awaited, or bytes dropped)
    Value = 1,      // a read answer taken
    LinkCheck = 2,  // the answer to the link check
    WriteEcho = 3,  // a write confirmed
    Refused = 4,    // an exception answer
    CrcError = 5,   // a complete answer failed its CRC
    Unasked = 6,    // an answer no send was waiting for: the link is given up
};

class CReceiveHandler {
public:
    CReceiveHandler(LinkState& state, IMessageSink& sink);

    // Called on the owner's thread with the register's address for each
    // proven read answer other than the link check, after the image is
    // written and before the notice is posted.
    void SetMonitorHook(std::function<void(int address)> hook) { m_monitorHook = std::move(hook); }
    // While the hook runs: when its answer came (the link's clock in
    // nanoseconds; the steady clock's where the link runs on it), which a
    // quiet point may have proven some milliseconds later.
    int64_t AnswerTakenAtNs() const;
    // Exceptions, CRC errors, confirmed writes, a slow drive and the frames
    // taken, on the owner's thread.
    void SetEventHook(LinkEventHook hook) { m_eventHook = std::move(hook); }
    // Each answer as it is taken, damaged or unasked (set before the link is opened).
    void SetFrameTap(FrameTap tap) { m_frameTap = std::move(tap); }
    // Whether a CRC error also shows the "Data validation errors" box (the
    // default); a host without windows takes them from the events alone.
    void SetShowsCrcBox(bool shows) { m_bShowsCrcBox = shows; }
    // Shows that box from now on; an empty function restores ShowMessageBox.
    void SetMessageBox(MessageBoxFunction messageBox);
    // A burst with the link check's answer stays open this long after that
    // answer (ms; 0: the usual quiet window; kWatchForTimeout: the answer
    // time-out), so that a second drive at the address answers within it (the
    // window's connect check, scan).
    static constexpr double kWatchForTimeout = -1.0;
    void SetLinkCheckWatchMs(double ms) { m_dLinkCheckWatchMs.store(ms); }

    // The one place where the owner's message loop hands the link its
    // messages: true when `message` was the link's and was handled.
    bool OnMessage(uint32_t message);

    // --- the link's threads, under the drive link's receive lock ---
    // Takes the bytes of state.CurrentPort() and acts on a completed answer.
    // Bytes past the buffer's capacity are dropped.
    RxOutcome OnRxData();
    // The same with bytes given directly, as arriving now (tests, and hosts
    // without a port), or with the port's tags (see kUntagged).
    RxOutcome OnBytes(const uint8_t* bytes, int n);
    RxOutcome OnBytes(const uint8_t* bytes, const uint32_t* tags, int n);
    // The burst's last request went out at `lastSentAt`: commits what was
    // taken once the line has been quiet long enough, or says until when
    // (`dueAt`) it must stay quiet.
    CommitResult CommitIfQuiet(int64_t now, int64_t lastSentAt, int64_t& dueAt);
    // The link is given up or taken down: what was taken is not proven and
    // goes; the writes among it are told as unconfirmed.
    void DropProvisional();
    // The bytes the answer being gathered still needs: to its length once
    // its first bytes tell it, else to the shortest answer; 0 when nothing
    // is being gathered.
    int BytesAwaited() const;
    // Answers taken since the last quiet point.
    int ProvisionalCount() const { return static_cast<int>(m_provisional.size()); }

    // --- the owner's thread ---
    // Hands on what the link's threads proved or must tell, in order.
    void Deliver();
    // Something waits to be delivered.
    bool DeliveryPending() const { return !m_delivery.Empty(); }

    // The register image (see CRegisterImage); an unknown register reads 0.
    void ClearRegisterImage() { m_image.Clear(); }
    int16_t RegisterImage(int address) const { return m_image.Value(address); }
    bool RegisterKnown(int address) const { return m_image.Known(address); }
    const int16_t* RegisterImageData() const { return m_image.Data(); }
    bool ReadTogether(int first, int second) const { return m_image.ReadTogether(first, second); }

    int CompleteLength() const { return m_nCompleteLength; }
    // Learned from each link check: the line gives back what we send.
    bool LineEchoes() const { return m_bLineEchoes; }
    // CRC errors that came while the "Data validation errors" box was open.
    int CrcErrorsWhileBoxOpen() const { return m_nCrcUnshown; }

private:
    // The answer bytes gathered so far, each with its send serial.
    int FrameLengthAt(int at) const;
    // 1: the request's echo was skipped; 0: more bytes needed to tell; -1: no echo in front.
    int SkipEcho(const InFlightRequest& request);
    bool EchoExpected(const InFlightRequest& request, int echoesSeen) const;
    // More complete answers behind the one at the front than sends left to answer.
    bool SurplusBehind(const InFlightRequest& request, int length) const;
    void Drop(int count);
    void Gather(const uint8_t* bytes, const uint32_t* tags, int n, const InFlightRequest& request);
    // A complete, valid frame at the front: the request's answer, a late one
    // owed to an earlier send, or one nobody waits for. False when nothing
    // more is to be looked at in this delivery.
    bool TakeFrame(const InFlightRequest& request, int length, int64_t now, bool awaiting, bool& answered,
                   RxOutcome& outcome);
    // A damaged frame at the front: true when it was reported as this request's answer.
    bool DamagedFrame(const InFlightRequest& request, bool awaiting, int length);
    // The answer at the front, come last at `now`: taken, not yet proven.
    RxOutcome Take(const InFlightRequest& request, int length, int64_t now);
    // It ends sooner after its send than the drive can answer.
    bool TooSoon(const InFlightRequest& request, int length, int64_t now) const;
    // A late answer to a repeated request came: the drive answers every send, late.
    void OnLateAnswer();
    // An answer nobody waits for: nothing more is taken until the link is given up.
    RxOutcome Distrust(GiveUpReason why);
    void TapFrame(TappedFrame::Kind kind, int length, const InFlightRequest& request, double latencyMs = -1.0);
    void ReportCrcError(int length, bool endsTheSlot);
    // Until when the line must stay quiet before the burst is proven.
    int64_t QuietDue(int64_t lastSentAt) const;
    void PublishQuietWindow();
    // A read answer's time on the line, in the quiet window.
    double AnswerWireMs() const;
    void Tell(LinkEvent e);  // an event for the owner, needing no proof
    void PostDelivery();
    void DeliverAnswer(const LinkDelivery& d);
    void DeliverEvent(const LinkEvent& e);
    void Emit(const LinkEvent& e);
    double MsBetween(int64_t from, int64_t to) const;
    int64_t Counts(double ms) const;

    // Link side: what was provisional is dropped when the state's drive epoch moves on.
    void SyncEpoch();

    LinkState& m_state;
    IMessageSink& m_sink;
    std::function<void(int address)> m_monitorHook;
    LinkEventHook m_eventHook;
    FrameTap m_frameTap;

    // Link side, under the drive link's receive lock.
    uint8_t m_answer[kRxBufferSize];
    uint32_t m_tag[kRxBufferSize];  // each gathered byte's send serial
    int m_nSlave = kSlaveAddress;   // the address answers must come from
    int m_nGathered = 0;            // mirrors the process-wide gathered count while we run
    int m_nCompleteLength = kNoCompleteLength;
    uint32_t m_nEpoch = 0;
    bool m_bDistrust = false;     // an unasked answer came; until the link is given up
    uint32_t m_nEchoRequest = 0;  // first serial of the request whose echoes are counted
    int m_nEchoes = 0;            // ... and how many of them were skipped
    // Damaged answers to the sends of the request first sent as m_nDamagedOf,
    // where damaged answers are repeated.
    uint32_t m_nDamagedOf = 0;
    int m_nDamaged = 0;
    bool m_bSawEcho = false;
    bool m_bLineEchoes = false;
    // The answer taken last came after repeats; its first send's latency.
    bool m_bAnsweredLate = false;
    double m_dLatencyMs = 0.0;
    CAnswerTiming m_timing;
    std::vector<TakenAnswer> m_provisional;
    int64_t m_nLastAnswerAt = 0;                   // of the latest answer taken
    int64_t m_nLastByteAt = 0;                     // of the latest bytes received
    int64_t m_nLinkCheckAt = -1;                   // the link check's answer in this burst; -1: none
    std::atomic<double> m_dLinkCheckWatchMs{0.0};  // set on the owner's thread

    // Between the two sides.
    CDeliveryQueue m_delivery;

    // Owner side.
    CRegisterImage m_image;
    int64_t m_nHookAnswerAt = 0;  // the answer the monitor hook is called for
    bool m_bShowsCrcBox = true;
    MessageBoxFunction m_messageBox = ShowMessageBox;
    bool m_bBoxOpen = false;
    int m_nCrcUnshown = 0;
};
