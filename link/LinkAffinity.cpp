/*
 * Picks one CPU when the user count leaves zero and drops it when the count returns there. Acquire
 * and Release work under one lock and must be paired; link threads read the choice through an
 * atomic, without that lock.
 */
#include "link/LinkAffinity.h"

#include "platform/core/CpuAffinity.h"

#include <atomic>
#include <mutex>

namespace LinkAffinity {

namespace {

std::mutex g_lock;
LinkAffinityMode g_mode = LinkAffinityMode::ApartFromOpener;  // under g_lock
int g_nUsers = 0;                                             // under g_lock
pid_t g_openerTid = 0;                                        // under g_lock; 0 = not pinned
cpu_set_t g_openerCpus;                                       // under g_lock
std::atomic<int> g_nCpu{-1};

}  // namespace

void SetMode(LinkAffinityMode mode)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_mode = mode;
}

LinkAffinityMode Mode()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_mode;
}

void Acquire()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Counted even when the mode is Off or no CPU is found, so that the matching Release balances.
    // A later Acquire chooses nothing while users remain.
    if (g_nUsers++ > 0 || g_mode == LinkAffinityMode::Off)
        return;
    int cpu = CpuAffinity::CurrentCpu();
    if (cpu < 0)
        return;
    if (g_mode == LinkAffinityMode::ApartFromOpener) {
        cpu_set_t previous;
        if (CpuAffinity::Get(0, previous) && CPU_COUNT(&previous) >= 2) {
            // The next CPU the opener may use, after the one it is on.
            int chosen = -1;
            // Wraps around: from CPU 3 with 0 to 3 allowed, 4 and up are not in the set and 0 is
            // chosen. With two CPUs allowed, another one is met before the search returns to
            // `cpu`.
            for (int k = 1; k <= CPU_SETSIZE && chosen < 0; ++k) {
                const int c = (cpu + k) % CPU_SETSIZE;
                if (CPU_ISSET(c, &previous))
                    chosen = c;
            }
            cpu_set_t rest = previous;
            CPU_CLR(chosen, &rest);
            // If the opener cannot be moved off, `cpu` stays its own and the link shares it.
            if (CpuAffinity::Set(0, rest)) {
                g_openerTid = CpuAffinity::CurrentThreadId();
                g_openerCpus = previous;
                cpu = chosen;
            }
        }
    }
    if (g_mode == LinkAffinityMode::WithOpener) {
        cpu_set_t previous;
        if (CpuAffinity::Get(0, previous) && CpuAffinity::PinCurrentThread(cpu)) {
            g_openerTid = CpuAffinity::CurrentThreadId();
            g_openerCpus = previous;
        }
    }
    g_nCpu.store(cpu);
}

void Release()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_nUsers == 0 || --g_nUsers > 0)
        return;
    g_nCpu.store(-1);
    // Restored by thread id, since the last Release may run on another thread.
    if (g_openerTid != 0)
        CpuAffinity::Set(g_openerTid, g_openerCpus);  // fails harmlessly if that thread is gone
    g_openerTid = 0;
}

int Cpu()
{
    return g_nCpu.load();
}

void JoinLinkCpu()
{
    const int cpu = g_nCpu.load();
    if (cpu >= 0)
        CpuAffinity::PinCurrentThread(cpu);
}

}  // namespace LinkAffinity
