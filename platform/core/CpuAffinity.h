#pragma once
// Which CPUs a thread may run on. Linux only; every call fails harmlessly
// (false, -1) where the kernel refuses.
#include <sched.h>
#include <sys/types.h>

namespace CpuAffinity {

// The CPU the calling thread runs on now; -1 when unknown.
int CurrentCpu();
// The calling thread's kernel id.
pid_t CurrentThreadId();
// The CPUs thread `tid` may run on (0 = the calling thread).
bool Get(pid_t tid, cpu_set_t& set);
bool Set(pid_t tid, const cpu_set_t& set);
// Pins the calling thread to `cpu`.
bool PinCurrentThread(int cpu);

}  // namespace CpuAffinity
