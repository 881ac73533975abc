#pragma once
// The process-wide link objects: created before the main window, living for
// the whole run. Members are destroyed in reverse order, so the poll worker is
// joined before the ports it sends through go away.
#include "link/LinkState.h"
#include "link/PollWorker.h"
#include "link/PortRegistry.h"
#include "link/RegisterScheduler.h"
#include "platform/core/Clock.h"
#include "platform/core/WindowMessages.h"

#include <string>
#include <vector>

struct CDriveLink {
    explicit CDriveLink(IMessageSink& sink, IClock& clock = SteadyClock::Instance())
        : scheduler(state, clock, sink), registry(sink), worker(scheduler)
    {
    }

    LinkState state;
    CRegisterScheduler scheduler;
    CPortRegistry registry;
    PollWorkerThread worker;

    // Serial port names, found once at start-up; the index of the one in use.
    std::vector<std::string> portList;
    int selectedPort = 0;
    // Names put first in the port list (command line, demo drive).
    std::vector<std::string> preferredPorts;
    // The port that connected last time (remembered settings): listed right
    // after the preferred names, so tried first, when the machine lists it.
    std::string rememberedPort;
};
