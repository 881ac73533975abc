#pragma once
#include "link/RegisterScheduler.h"
#include "platform/core/Thread.h"

// The worker's body: Tick while the poll-run flag is set, blocking between
// ticks that can make no progress. Returns 0 when the flag is cleared.
int PollWorker(CRegisterScheduler& scheduler);

// Owns the poll worker thread. Start joins a previous worker first; Stop clears
// the poll-run flag and joins, so the port the worker sends through can go away.
class PollWorkerThread {
public:
    explicit PollWorkerThread(CRegisterScheduler& scheduler) : m_scheduler(scheduler) {}
    ~PollWorkerThread() { Stop(); }

    // The caller sets the poll-run flag to 1 before starting. False when the
    // system refuses the thread: the flag is cleared again, as no worker runs.
    bool Start();
    // Waits for a worker whose poll-run flag was cleared to leave its loop.
    void Join() { m_thread.Join(); }
    // Clears the poll-run flag and joins.
    void Stop();
    bool Running() const { return m_thread.Joinable(); }

private:
    CRegisterScheduler& m_scheduler;
    Thread m_thread;
};
