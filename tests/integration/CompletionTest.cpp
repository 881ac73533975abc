// The bash completion of ardelctl offers what ardelctl takes: its commands,
// each command's options, the monitor's signals.
#include "cli/CommandLine.h"
#include "support/CommandRun.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the completion offers for the words typed so far (the last one being completed).
std::set<std::string> Offered(const std::vector<std::string>& words)
{
    // Each word is put in double quotes so that an empty one survives: {""} becomes
    // COMP_WORDS=(ardelctl ""), a new word just begun.
    std::string array;
    for (const std::string& w : words)
        array += " \"" + w + "\"";
    // ardelctl takes index 0, so COMP_CWORD equals words.size(): 3 for {"--port", "/dev/x", "sc"},
    // the index of "sc". The whole script sits in single quotes for bash -c, so a word must not
    // hold one.
    const std::string script = "source \"" COMPLETION_PATH "\"; COMP_WORDS=(ardelctl" + array +
                               "); COMP_CWORD=" + std::to_string(words.size()) +
                               "; _ardelctl; printf \"%s\\n\" \"${COMPREPLY[@]}\"";
    const CommandRun r = RunCommand("bash -c '" + script + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    std::set<std::string> out;
    std::istringstream lines(r.out);
    // With an empty COMPREPLY printf still prints one bare newline; skipping empty lines turns
    // that into an empty set.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            out.insert(line);
    return out;
}

// The words of a --help section ("Subcommands:", "Options:") that start its lines.
std::set<std::string> HelpSection(const std::string& help, const std::string& title)
{
    std::set<std::string> out;
    const auto at = help.find("\n" + title + "\n");
    if (at == std::string::npos)
        return out;
    // The 2 skips the newlines before and after the title. The section then runs up to its first
    // blank line.
    std::istringstream lines(help.substr(at + title.size() + 2));
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        // An entry is indented by exactly two spaces; a line indented further continues a
        // description and is passed over.
        if (line.rfind("  ", 0) == 0 && line[2] != ' ') {
            first = first.substr(0, first.find(' '));
            // "-h,--help" is cut to "--help", the long form that a completion of "--" can match.
            if (first.rfind("-h,", 0) == 0)
                first = first.substr(3);
            out.insert(first);
        }
    }
    return out;
}

TEST(Completion, OffersTheCommandsOfTheHelp)
{
    const std::string help = RunCommand(ARDELCTL_PATH " --help").out;
    const std::set<std::string> commands = HelpSection(help, "Subcommands:");
    // Without this floor, a help text that failed to parse could compare equal to a completion
    // that offers nothing.
    ASSERT_GE(commands.size(), 8u) << help;
    EXPECT_EQ(Offered({""}), commands);
    EXPECT_EQ(Offered({"--port", "/dev/x", "sc"}), (std::set<std::string>{"scan"}));
    // --opt=VALUE: bash hands the "=" over as a word of its own.
    EXPECT_EQ(Offered({"--port", "=", "/dev/x", "mon"}), (std::set<std::string>{"monitor"}));
    EXPECT_EQ(Offered({"--baud", "=", "38"}), (std::set<std::string>{"38400"}));
    EXPECT_EQ(Offered({"--baud", "="}).size(), kBaudRates.size());
}

TEST(Completion, OffersEachCommandsOwnOptionsBesideTheCommonOnes)
{
    const std::set<std::string> common = HelpSection(RunCommand(ARDELCTL_PATH " --help").out, "Options:");
    for (const char* command : {"read", "write", "sweep", "save", "diff", "restore", "monitor", "scan", "report"}) {
        std::set<std::string> expected = common;
        for (const std::string& o :
             HelpSection(RunCommand(std::string(ARDELCTL_PATH " ") + command + " --help").out, "Options:"))
            expected.insert(o);
        // An option listed in both helps counts once in the set, and "--" as the typed prefix
        // leaves every long option in.
        EXPECT_EQ(Offered({"--port", "/dev/x", command, "--"}), expected) << command;
    }
}

TEST(Completion, OffersEveryMonitorSignalInAFormArdelctlTakes)
{
    const std::set<std::string> offered = Offered({"monitor", ""});
    std::set<MonitorSignal> named;
    for (const std::string& name : offered) {
        const MonitorSignal s = ctl::SignalByName(name);
        EXPECT_NE(s, MonitorSignal::None) << name;
        // Several names may stand for one signal. The set holds signals, not names, so its size
        // tells how many of them can be reached.
        named.insert(s);
    }
    size_t signals = 0;
    for (const SignalInfo& info : kSignals)
        signals += info.signal != MonitorSignal::None;
    EXPECT_EQ(named.size(), signals);
    EXPECT_EQ(Offered({"--baud", ""}).size(), kBaudRates.size());
}

}  // namespace
