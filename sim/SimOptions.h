#pragma once
// The command line of ardel-drive-sim.
#include "link/DriveRegisters.h"
#include "link/LineFormat.h"

#include <string>
#include <utility>
#include <vector>

struct SimOptions {
    std::string device;  // empty: a new pseudo-terminal
    int baud = kDefaultBaud;
    bool baudGiven = false;    // --baud on a pseudo-terminal: requests are heard at that rate only
    LineFormat format;         // --parity, --stop-bits
    bool formatGiven = false;  // on a pseudo-terminal: requests are heard in that format only
    int slave = kSlaveAddress;
    bool pace = false;
    bool silent = false;
    int drop = 0;
    int corrupt = 0;
    int exception = 0;
    int stray = 0;
    int strayAfter = 0;
    int strayByte = 0;
    int delayMs = 0;
    int delayAddress = -1;       // >= 0: only this register's requests are delayed
    int duplicateMs = -1;        // >= 0: every answer again, this much later
    int secondDriveMs = -1;      // >= 0: a second drive answers too, with other values
    int secondDriveAddress = 0;  // > 0: ... from this address; 0: from --slave
    bool echo = false;
    bool motorOff = false;                  // run bit of register 129 clear, motor model standing
    int faultBits = 0;                      // --fault: bits of register 129 shown set
    int hangUpAfterMs = -1;                 // < 0: never
    std::vector<std::pair<int, int>> sets;  // address, value
    bool help = false;
    bool version = false;
};

// Fills `out`; on a bad command line returns false with the reason in `error`.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);
std::string SimUsage(const std::string& program);
