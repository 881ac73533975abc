#pragma once
// The options of ardel-servo.
#include "link/DriveRegisters.h"

#include <string>
#include <vector>

namespace servo {

struct CommandLine {
    std::vector<std::string> ports;  // --port PATH / --port=PATH, in order
    bool demo = false;               // --demo
    bool help = false;               // --help, -h
    int timeoutMs = 100;             // --timeout MS: the answer time-out
};

inline constexpr int kUsageExitCode = 2;

// False with `error` set for an unknown option or a --port without a path.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error);

// The --help text.
std::string CommandLineUsage();

}  // namespace servo
