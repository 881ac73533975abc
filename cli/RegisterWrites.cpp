/*
 * Sends a list of register writes through the session one by one and folds their separate results
 * into one. Each outcome goes to the callback before the stop check is asked again. A stop leaves
 * the remaining registers without a callback, while a lost link reports them as NoAnswer.
 */
#include "cli/RegisterWrites.h"

namespace ctl {

WriteRun WriteOneByOne(CDriveSession& session, const std::vector<std::pair<int, int>>& writes, const WriteDone& done,
                       const StopCheck& stop)
{
    using Result = CDriveSession::Result;
    WriteRun run;
    bool crc = false, refused = false, mismatch = false;
    size_t i = 0;
    for (; i < writes.size(); ++i) {
        if (stop) {
            if (const int s = stop()) {
                run.stopSignal = s;
                break;
            }
        }
        std::vector<int> readBack;
        const Result r = session.Write({writes[i]}, readBack);
        CDriveSession::WriteOutcome outcome{CDriveSession::WriteOutcome::Kind::NoAnswer, writes[i].first,
                                            writes[i].second, 0, 0};
        if (!session.WriteOutcomes().empty())
            outcome = session.WriteOutcomes().front();
        ++run.done;
        if (done)
            done(i, outcome);
        if (CDriveSession::LinkGone(r) || r == Result::NotOpen) {
            run.result = r;
            // The break skips the loop's own increment; without this step the loop below would
            // report the same register twice.
            ++i;
            break;
        }
        crc = crc || r == Result::CrcError;
        refused = refused || r == Result::Refused;
        mismatch = mismatch || r == Result::Mismatch;
    }
    if (run.stopSignal == 0 && run.result == Result::Ok) {
        // The flags outlast later successes: a mismatch, then a refusal, then an Ok give Refused.
        run.result = crc ? Result::CrcError : refused ? Result::Refused : mismatch ? Result::Mismatch : Result::Ok;
    } else if (run.stopSignal == 0) {
        // The link is gone: what was still to go was never sent.
        for (; i < writes.size(); ++i)
            if (done)
                done(i, {CDriveSession::WriteOutcome::Kind::NoAnswer, writes[i].first, writes[i].second, 0, 0});
    }
    return run;
}

}  // namespace ctl
