/*
 * Runs the scheduler on its own thread for as long as the poll-run flag is set, and ends that
 * thread by clearing the flag and joining.
 */
#include "link/PollWorker.h"

#include "link/KitCalls.h"
#include "link/LinkAffinity.h"

int PollWorker(CRegisterScheduler& scheduler)
{
    LinkState& state = scheduler.Link();
    while (state.PollRun()) {
        // Taken before Tick(), so that a wake-up during the tick ends the following wait at once.
        const uint64_t seen = state.WakeCount();
        scheduler.Tick();
        if (state.PollRun())
            scheduler.WaitForProgress(seen);
    }
    return 0;
}

bool PollWorkerThread::Start()
{
    int error = 0;
    const bool started = KitCalls::StartThread(
        m_thread,
        [this] {
            Thread::NameCurrent("ardel-worker");
            LinkAffinity::JoinLinkCpu();
            PollWorker(m_scheduler);
        },
        error);
    if (!started)
        m_scheduler.Link().SetPollRun(0);
    return started;
}

void PollWorkerThread::Stop()
{
    m_scheduler.Link().SetPollRun(0);
    m_thread.Join();
}
