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
    bool version = false;            // --version
    int timeoutMs = 100;             // --timeout MS: the answer time-out
    bool timeoutGiven = false;       // --timeout was given: it wins over the remembered one
    bool noSettings = false;         // --no-settings: start as on a first start, remember nothing
    // --slave N: the drive's Modbus address. Only the caption uses it so far;
    // the link still talks to address 1 until it can be told another.
    int slaveAddress = kSlaveAddress;
};

inline constexpr int kUsageExitCode = 2;
// Modbus RTU unicast addresses.
inline constexpr int kMinSlaveAddress = 1;
inline constexpr int kMaxSlaveAddress = 247;

// False with `error` set for an unknown option, an option without its value
// or a value out of range.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error);

// The --help text.
std::string CommandLineUsage();
// The --version line.
std::string CommandLineVersion();

}  // namespace servo
