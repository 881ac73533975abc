#pragma once
// The drive link without windows, driven by a message loop of its own on the
// calling thread, its answers handled on the link's threads. Values reach it
// only once a quiet point proved them, so nothing it returns was taken from
// another register's answer. What ardelctl runs on; tests and benchmarks use
// it the same way.
#include "cli/WireTrace.h"
#include "link/DriveLink.h"
#include "link/LinkStatistics.h"
#include "link/LinkEvents.h"
#include "platform/core/WindowMessages.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CDriveSession {
public:
    enum class Result {
        Ok,
        NoAnswer,
        CrcError,
        Mismatch,
        NotOpen,
        Refused,
        PortGone,
        Unasked,
        LateAnswer,
        TooSlow,
        TooSoon,
        TwoDrives
    };

    // What became of one register of a write. Written: the drive answered the
    // write, but its value could not be read back (the link failed after it).
    struct WriteOutcome {
        enum class Kind { Held, NotHeld, Refused, Written, NoAnswer } kind = Kind::NoAnswer;
        int address = 0;
        int value = 0;     // as asked
        int readBack = 0;  // the value read back (Held, NotHeld)
        int code = 0;      // exception code (Refused)
    };
    // The drive's refusal of a request: the register and the exception code.
    struct Refusal {
        int address = 0;
        int function = 0;
        int code = 0;
    };

    CDriveSession();
    // Stops the worker (joined) before the port is released.
    ~CDriveSession();
    CDriveSession(const CDriveSession&) = delete;
    CDriveSession& operator=(const CDriveSession&) = delete;

    // Opens the port; on failure `why` says why in words a user can act on.
    // `timeoutMs` is how long an answer is awaited before a repeat.
    bool Open(const std::string& path, int baud, int lineMode, std::string& why, double timeoutMs = kAnswerTimeoutMs);

    // The link check: a read of register 128. It also learns whether the line
    // echoes what is sent (LineEchoes). Ok once its answer was taken: the
    // quiet point of the next call's values proves it with them.
    Result CheckLink();
    // The link check, its answer awaited `ms` at most (NoAnswer then, and
    // the session is to be closed: the request may still be on the line),
    // then the line watched for another `ms`: a second drive at the address
    // answers within it (TwoDrives).
    Result CheckLinkWithin(int ms);
    // Reads the registers; values[i] belongs to addresses[i]. Refused when the
    // drive refused one (Refusals() says which); the others are still read.
    Result Read(const std::vector<int>& addresses, std::vector<int>& values);
    // Writes, then reads back into readBack; Mismatch when the drive does not
    // hold a value, Refused when it refused one. WriteOutcomes() tells register
    // by register.
    Result Write(const std::vector<std::pair<int, int>>& writes, std::vector<int>& readBack);

    // Handles what arrives for `ms` without asking anything: an answer the
    // drive sends after the last one taken (a second drive, a doubled answer)
    // ends the session here as it would the next request.
    Result Settle(int ms);

    const std::vector<WriteOutcome>& WriteOutcomes() const { return m_writeOutcomes; }
    const std::vector<Refusal>& Refusals() const { return m_refusals; }
    bool LineEchoes() const;
    // The two registers were read one right after the other, each sent once.
    bool ReadTogether(int first, int second) const;
    // The link was lost on the way: nothing more can be read or written.
    static bool LinkGone(Result r);
    // What a result means, in the words ardelctl prints.
    static const char* ResultText(Result r);
    // The port's device went away (the adapter was pulled out).
    bool PortGone() const;
    // The latency in ms of a drive found too slow (Result::TooSlow).
    int TooSlowLatencyMs() const { return m_nGiveUpCount.load(); }

    int CrcErrors() const { return m_nCrcErrors; }
    // A request whose answer fails its CRC is repeated like an unanswered
    // one (the default); without, the round ends with CrcError (scan, which
    // reads a damaged answer as a sign of the wrong baud rate).
    void SetRepeatDamagedAnswers(bool repeat) { m_link.State().SetRepeatsDamagedAnswers(repeat); }
    // Every frame sent and received printed on standard error (before Open).
    void SetWireTrace(bool on) { m_bTrace.store(on); }
    // The character format the port is opened with (before Open; 8N1 unless set).
    void SetLineFormat(const LineFormat& format) { m_link.SetLineFormat(format); }
    // What crossed the line since the session began.
    LinkCounts Counts() const { return m_link.Statistics().Counts(); }
    LinkState& State() { return m_link.State(); }
    CRegisterScheduler& Scheduler() { return m_link.Scheduler(); }
    RS485ProtocolOne* Port() { return m_pPort; }

    // Bounded wait for one answer round: this long without a message ends it
    // (the scheduler's own give-up comes much sooner).
    static constexpr int kIdleLimitMs = 5000;
    // Every end of a round but one comes with a message; the pump looks at
    // its condition this often all the same (and at the idle limit).
    static constexpr int kPumpSliceMs = 100;
    // The writes' round ends as the worker marks its table done, without a
    // message: looked at this often.
    static constexpr int kWritesSliceMs = 5;

private:
    static constexpr WindowHandle kWindow = 1;

    // Handles messages until `done()` holds; not Ok when the link was lost, a
    // CRC error was shown, or nothing arrived for kIdleLimitMs.
    // `sliceMs`: how often `done()` is looked at without a message; the
    // last look comes at `deadline`.
    using TimePoint = std::chrono::steady_clock::time_point;
    template <class Done>
    Result Pump(Done done, int sliceMs = kPumpSliceMs, TimePoint deadline = TimePoint::max());
    void Close();
    void OnEvent(const LinkEvent& e);
    // The link flag cleared and register 128 queued, the round's notices reset.
    void QueueLinkCheck();

    // Why the scheduler gave up last (its hook runs on the worker's thread).
    std::atomic<int> m_nGiveUpKind{-1};
    std::atomic<int> m_nGiveUpCount{0};
    Result LinkLostResult() const;

    RecordingSink m_sink;  // before the link, which posts to it
    // Before the link too: its threads print through it until it is gone.
    CWireTrace m_trace;
    std::atomic<bool> m_bTrace{false};
    CDriveLink m_link;
    RS485ProtocolOne* m_pPort = nullptr;  // the port open, or null

    std::vector<std::pair<int, int>> m_values;  // value notices of the current round
    bool m_bLinkNotice = false;
    bool m_bLinkCheckTaken = false;             // its answer taken, not yet proven
    std::vector<int> m_writesAnswered;          // of the current round
    std::vector<int> m_writesUnconfirmed;       // answered, then the link was lost before the proof
    std::vector<Refusal> m_refusals;            // of the current round
    std::vector<WriteOutcome> m_writeOutcomes;  // of the last Write
    int m_nCrcErrors = 0;
    int m_nCrcSeen = 0;
};
