#include "link/PollWorker.h"

#include "link/LinkAffinity.h"

int PollWorker(CRegisterScheduler& scheduler)
{
    LinkState& state = scheduler.Link();
    while (state.PollRun()) {
        const uint64_t seen = state.WakeCount();
        scheduler.Tick();
        if (state.PollRun())
            scheduler.WaitForProgress(seen);
    }
    return 0;
}

void PollWorkerThread::Start()
{
    m_thread.Start([this] {
        LinkAffinity::JoinLinkCpu();
        PollWorker(m_scheduler);
    });
}

void PollWorkerThread::Stop()
{
    m_scheduler.Link().SetPollRun(0);
    m_thread.Join();
}
