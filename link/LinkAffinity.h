#pragma once
// Keeps the link's threads near each other while a port is open. An exchange
// passes through the port's thread, the receiving thread and the poll worker;
// each hand-off wakes a sleeping thread, and a wake-up on another, idle CPU
// costs far more than one on the CPU the waker is about to leave. So, while a
// port is open, the link's threads run on the CPU that the opening thread ran
// on when the first port opened; in the default mode the opening thread (the
// user-interface thread, where the answers are handled) joins them and gets
// its own CPUs back when the last port closes.
#include <sys/types.h>

enum class LinkAffinityMode {
    Off,          // threads run wherever the scheduler puts them
    LinkThreads,  // the port's, the protocol and the poll worker threads
    WithOpener,   // those and the thread that opened the port (default)
};

namespace LinkAffinity {

void SetMode(LinkAffinityMode mode);  // takes effect at the next first open
LinkAffinityMode Mode();

// On the opening thread, as a port starts: the first one chooses the CPU.
void Acquire();
// On any thread, as a port stops: the last one releases the CPU and gives
// the opening thread its CPUs back.
void Release();
// The CPU of the link's threads; -1 when none is chosen.
int Cpu();
// At the start of a link thread: run on the chosen CPU, if any.
void JoinLinkCpu();

}  // namespace LinkAffinity
