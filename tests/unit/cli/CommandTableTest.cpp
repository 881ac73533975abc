// The command table is what the command line, the dispatch, the shell and the
// usage are made from: each command in it is offered, parsed, refused where it
// does not belong and run in one way.
#include "cli/CommandTable.h"
#include "unit/cli/ParseWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace ctl;

namespace {

// The fewest arguments a command of this kind takes.
std::vector<std::string> LeastArguments(CommandArgs kind)
{
    switch (kind) {
    case CommandArgs::Addresses:
        return {"64"};
    case CommandArgs::Writes:
        return {"64=1"};
    case CommandArgs::File:
        return {"drive.json"};
    case CommandArgs::Signals:
        return {"real-vel"};
    case CommandArgs::None:
        break;
    }
    return {};
}

// The command's name and the fewest arguments it takes.
std::vector<std::string> CommandWords(const CommandInfo& c)
{
    std::vector<std::string> words{c.name};
    for (const std::string& a : LeastArguments(c.args))
        words.push_back(a);
    return words;
}

std::vector<std::string> Line(const CommandInfo& c, std::vector<std::string> more = {})
{
    std::vector<std::string> words{"--port", "/dev/null"};
    for (const std::string& w : CommandWords(c))
        words.push_back(w);
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// A value an option takes.
std::string ValueFor(const CommandOption& o)
{
    if (o.name == "--slaves")
        return "1-3";
    if (o.name == "--output")
        return "/tmp/out.csv";
    return "5";
}

}  // namespace

TEST(CommandTable, EachCommandIsParsedToItsOwnVerbAndRunsInOneWay)
{
    std::set<std::string> names;
    for (const CommandInfo& c : Commands()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(names.insert(c.name).second) << "listed twice";
        EXPECT_NE(c.alone == nullptr, c.onLink == nullptr) << "a command runs either alone or on the link";
        EXPECT_EQ(FindCommand(c.verb), &c);
        CommandLine cmd;
        std::string error;
        ASSERT_TRUE(Parse(Line(c), cmd, error)) << error;
        EXPECT_EQ(cmd.verb, c.verb);
    }
    EXPECT_EQ(FindCommand(Verb::None), nullptr);
}

// The usage lists every command with its summary, and each command's own
// help its argument and options.
TEST(CommandTable, TheHelpTextsOfferWhatTheTableHolds)
{
    const std::string usage = Usage();
    for (const CommandInfo& c : Commands()) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(usage.find("  " + c.name + " "), std::string::npos) << usage;
        CommandLine cmd;
        std::string error;
        ASSERT_TRUE(Parse({c.name, "--help"}, cmd, error)) << error;
        ASSERT_TRUE(cmd.help);
        if (!c.argName.empty()) {
            EXPECT_NE(cmd.helpText.find(c.argName), std::string::npos) << cmd.helpText;
        }
        for (const CommandOption& o : c.options)
            EXPECT_NE(cmd.helpText.find(o.name), std::string::npos) << o.name << "\n" << cmd.helpText;
    }
}

// Every option a command has is taken after it, and refused by name after
// every command that lacks it and before any command.
TEST(CommandTable, AnOptionGoesWithTheCommandsThatHaveItOnly)
{
    for (const CommandInfo& owner : Commands())
        for (const CommandOption& o : owner.options) {
            std::vector<std::string> given{o.name};
            if (!o.typeName.empty())
                given.push_back(ValueFor(o));
            for (const CommandInfo& c : Commands()) {
                SCOPED_TRACE(c.name + " " + o.name);
                bool has = false;
                for (const CommandOption& own : c.options)
                    has = has || own.name == o.name;
                CommandLine cmd;
                std::string error;
                const bool taken = Parse(Line(c, given), cmd, error);
                if (has) {
                    EXPECT_TRUE(taken) << error;
                } else {
                    EXPECT_FALSE(taken);
                    EXPECT_EQ(error, o.name + " does not go with " + c.name);
                }
            }
            std::vector<std::string> before{"--port", "/dev/null"};
            before.insert(before.end(), given.begin(), given.end());
            for (const std::string& w : CommandWords(owner))
                before.push_back(w);
            CommandLine cmd;
            std::string error;
            EXPECT_FALSE(Parse(before, cmd, error)) << o.name << " before " << owner.name;
            EXPECT_EQ(error, o.name + " goes after the command (" + owner.name + " " + o.name + ")");
        }
}

// The shell runs the commands the table lets it run, and says so of the others.
TEST(CommandTable, TheShellRunsTheCommandsMarkedForIt)
{
    CommandLine shell;
    shell.port = "/dev/null";
    for (const CommandInfo& c : Commands()) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> words = CommandWords(c);
        CommandLine cmd;
        std::string error;
        const bool taken = ParseShellCommand(words, shell, cmd, error);
        EXPECT_EQ(taken, c.inShell) << error;
        if (c.inShell) {
            EXPECT_EQ(cmd.verb, c.verb);
        } else {
            EXPECT_EQ(error, c.name + " does not run in the shell");
        }
        EXPECT_FALSE(c.inShell && c.alone) << "the shell runs its commands on its own link";
    }
}

// Only a command that needs no port runs without --port.
TEST(CommandTable, PortIsRequiredByTheCommandsThatNeedIt)
{
    ::unsetenv(kPortVariable);
    for (const CommandInfo& c : Commands()) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> words = CommandWords(c);
        CommandLine cmd;
        std::string error;
        const bool taken = Parse(words, cmd, error);
        EXPECT_EQ(taken, !c.needsPort) << error;
        if (c.needsPort) {
            EXPECT_NE(error.find("--port is required"), std::string::npos) << error;
        }
    }
}

// The guide's list of commands shows each command with every option it has.
TEST(CommandTable, TheGuideListsEveryCommandWithItsOptions)
{
    std::ifstream guide(CLI_GUIDE_PATH);
    ASSERT_TRUE(guide) << CLI_GUIDE_PATH;
    std::vector<std::string> lines;
    bool inList = false;
    for (std::string line; std::getline(guide, line);) {
        if (line == "## Commands")
            inList = true;
        else if (inList && line.rfind("## ", 0) == 0)
            break;
        else if (inList && line.rfind("ardelctl ", 0) == 0)
            lines.push_back(line.substr(0, line.find('#')));
    }
    ASSERT_FALSE(lines.empty()) << "no \"## Commands\" list in " << CLI_GUIDE_PATH;
    for (const CommandInfo& c : Commands()) {
        SCOPED_TRACE(c.name);
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(" " + c.name + " ") != std::string::npos || l.ends_with(" " + c.name);
        });
        ASSERT_NE(line, lines.end()) << "not listed";
        for (const CommandOption& o : c.options)
            EXPECT_NE(line->find(o.name), std::string::npos) << o.name << " missing in: " << *line;
    }
}
