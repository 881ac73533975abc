#pragma once
// ardelctl's command line: parsed and checked completely before anything is
// sent, so that bad input writes nothing to the drive.
#include "link/DriveRegisters.h"

#include <string>
#include <utility>
#include <vector>

namespace ctl {

enum class Verb { None, Read, Write, Sweep };

struct CommandLine {
    std::string port;
    int baud = kDefaultBaud;
    int lineMode = 2;
    int timeoutMs = 100;  // the answer time-out
    bool verbose = false;
    bool help = false;
    Verb verb = Verb::None;
    std::vector<int> addresses;                 // read
    std::vector<std::pair<int, int>> writes;    // write: address, value
};

constexpr int kExitDrive = 1;  // the drive did not answer, or not as asked
constexpr int kExitUsage = 2;  // bad command line: nothing was sent
constexpr int kExitPort = 3;   // the port could not be opened

// The --help text.
std::string Usage();

bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& error);

}  // namespace ctl
