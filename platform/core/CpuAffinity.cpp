/*
 * Thin wrappers over the Linux scheduler calls, reporting failure by return value.
 */
#include "platform/core/CpuAffinity.h"

#include <unistd.h>
#include <sys/syscall.h>

namespace CpuAffinity {

int CurrentCpu()
{
    return sched_getcpu();
}

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool Get(pid_t tid, cpu_set_t& set)
{
    CPU_ZERO(&set);
    return sched_getaffinity(tid, sizeof set, &set) == 0;
}

bool Set(pid_t tid, const cpu_set_t& set)
{
    return sched_setaffinity(tid, sizeof set, &set) == 0;
}

bool PinCurrentThread(int cpu)
{
    // A cpu_set_t has bits 0 to CPU_SETSIZE - 1 only.
    if (cpu < 0 || cpu >= CPU_SETSIZE)
        return false;
    cpu_set_t set;
    // The local set starts with indeterminate bits, which could admit other CPUs.
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // Thread id 0 means the caller.
    return Set(0, set);
}

}  // namespace CpuAffinity
