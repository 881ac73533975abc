#pragma once
// Keeps the link's threads near each other while a port is open. An exchange
// passes through the port's thread and the poll worker; each hand-off wakes a
// sleeping thread, and a wake-up on another, idle CPU costs far more than one
// on the CPU the waker is about to leave. So, while a port is open, the
// link's threads run on the CPU that the opening thread ran on when the first
// port opened. By default that is another CPU than the opening thread's (the
// window's), which then keeps off it until the last port closes: what the
// window does (painting, a message box) must not delay the port's thread,
// which stamps and handles the answers. With one CPU they share it.
#include <sys/types.h>

enum class LinkAffinityMode {
    Off,              // threads run wherever the scheduler puts them
    LinkThreads,      // the port's, the protocol and the poll worker threads
    WithOpener,       // those and the thread that opened the port
    ApartFromOpener,  // the link's threads on a CPU the opener then keeps off (default)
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
