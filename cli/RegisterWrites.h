#pragma once
// Writes as ardelctl's write and restore make them: one register at a time,
// each read back before the next is sent, its outcome handed on as soon as
// it is known. A stop asked for between two registers ends the run there;
// the register in hand is always finished first.
#include "cli/DriveSession.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace ctl {

struct WriteRun {
    // As CDriveSession::Write's for the whole list: the link lost on the way,
    // else a CRC error, else a refusal, else a value not held, else Ok.
    CDriveSession::Result result = CDriveSession::Result::Ok;
    size_t done = 0;     // registers written and read back (whatever came of them)
    int stopSignal = 0;  // the signal that ended the run early, or 0
};

// Called with the index into `writes` and what became of that register.
// Once the link is lost the registers still to go come as NoAnswer, unsent.
using WriteDone = std::function<void(size_t index, const CDriveSession::WriteOutcome& outcome)>;
// Asked before each register: the stop signal taken, or 0 to go on.
using StopCheck = std::function<int()>;

WriteRun WriteOneByOne(CDriveSession& session, const std::vector<std::pair<int, int>>& writes, const WriteDone& done,
                       const StopCheck& stop = {});

}  // namespace ctl
