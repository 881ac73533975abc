#pragma once
// Ctrl-C, a terminal hang-up, kill and a closed output pipe, as the commands
// that must not end in the middle of a step take them: blocked in every
// thread (the link's threads inherit the mask, so it is set before the port
// opens) and taken only where a command may stop, with sigtimedwait. No
// handler runs: nothing is shared with a signal context.
#include <csignal>

namespace ctl {

// SIGINT, SIGTERM, SIGHUP and SIGPIPE.
sigset_t StopSignals();
// Blocks them in the calling thread and every thread it starts afterwards.
void BlockStopSignals();
// Waits up to `ms` (0: only looks) for one of them; the signal taken, or 0.
int TakeStopSignal(int ms);
// The monitor's wait for its next tick: true when a stop signal came.
bool WaitForStopSignal(int ms);
// The exit status of a run ended by `signal`, as a shell reports one killed by it.
constexpr int InterruptedStatus(int signal)
{
    return 128 + signal;
}

}  // namespace ctl
