#pragma once
// ardelctl's command line from words, as a shell would hand them over
// (the program's name put in front).
#include "cli/CommandLine.h"

#include <string>
#include <vector>

inline bool Parse(std::vector<std::string> args, ctl::CommandLine& cmd, std::string& error)
{
    args.insert(args.begin(), "ardelctl");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    return ctl::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cmd, error);
}
