/*
 * Takes SIGINT, SIGTERM, SIGHUP and SIGPIPE synchronously with sigtimedwait; BlockStopSignals has
 * to run before other threads start, so that they inherit the mask and the signals stay pending.
 */
#include "cli/StopSignals.h"

#include <cerrno>
#include <ctime>
#include <initializer_list>
#include <pthread.h>

namespace ctl {

sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&set, s);
    return set;
}

void BlockStopSignals()
{
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int TakeStopSignal(int ms)
{
    const sigset_t set = StopSignals();
    // 1500 ms gives 1 s and 500000000 ns; 0 ms polls without waiting.
    timespec timeout{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    for (;;) {
        const int s = sigtimedwait(&set, nullptr, &timeout);
        if (s > 0)
            return s;
        if (errno != EINTR)
            return 0;  // EAGAIN: the time is up
    }
}

bool WaitForStopSignal(int ms)
{
    return TakeStopSignal(ms) != 0;
}

}  // namespace ctl
