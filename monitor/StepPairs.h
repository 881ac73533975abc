#pragma once
// The command/actual pairs whose step figures the analysis view measures. Qt-free.
#include "monitor/SignalCatalog.h"

#include <array>

struct StepPair {
    MonitorSignal command;
    MonitorSignal actual;
};

inline constexpr std::array<StepPair, 3> kStepPairs = {{
    {MonitorSignal::PosCmd, MonitorSignal::RealPos},
    {MonitorSignal::VelCmd, MonitorSignal::RealVel},
    {MonitorSignal::TorqueCurrentCmd, MonitorSignal::RealTorqueCurrent},
}};
