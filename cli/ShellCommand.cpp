#include "cli/ShellCommand.h"

#include "cli/CommandTable.h"
#include "cli/DriveSession.h"
#include "cli/ParameterCommands.h"
#include "cli/RegisterCommands.h"
#include "cli/StopSignals.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using Json = nlohmann::ordered_json;

namespace ctl {

namespace {

// How often a wait for the next line looks for a stop signal.
constexpr int kInputSliceMs = 100;

// Lines of a file descriptor, read without blocking a stop signal out.
class CLineReader {
public:
    enum class Got { Line, End, Stopped };
    explicit CLineReader(int fd) : m_fd(fd) {}

    Got Next(std::string& line, int& signal)
    {
        for (;;) {
            if (const auto nl = m_buffer.find('\n'); nl != std::string::npos) {
                line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return Got::Line;
            }
            if (m_ended) {
                if (m_buffer.empty())
                    return Got::End;
                line.swap(m_buffer);  // the last line, without its newline
                m_buffer.clear();
                return Got::Line;
            }
            if ((signal = TakeStopSignal(0)) != 0)
                return Got::Stopped;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, kInputSliceMs) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0)
                m_buffer.append(buf, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                m_ended = true;
        }
    }

private:
    int m_fd;
    std::string m_buffer;
    bool m_ended = false;
};

// How bad a command's exit status is, for the shell's own.
int Severity(int status)
{
    switch (status) {
    case 0:
        return 0;
    case kExitDiffers:
        return 1;
    case kExitDrive:
        return 2;
    default:
        return 3;
    }
}

// The messages a command wrote on its standard error, without "ardelctl: ".
std::string Messages(const std::string& text)
{
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ardelctl: ", 0) == 0)
            line.erase(0, 10);
        out += (out.empty() ? "" : "\n") + line;
    }
    return out;
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// One command of the shell; its exit status, `result` and `messages` filled in.
int RunOne(CDriveSession& session, const CommandLine& shell, const std::string& line, bool checkLinkFirst, Json& result,
           std::string& messages)
{
    std::vector<std::string> words;
    if (!SplitCommandWords(line, words)) {
        messages = "a quote is not closed";
        return kExitUsage;
    }
    CommandLine cmd;
    std::string error;
    if (!ParseShellCommand(words, shell, cmd, error)) {
        messages = error;
        return kExitUsage;
    }
    std::ostringstream out, err;
    PreparedCommand prepared;
    int status = PrepareCommand(cmd, prepared, err);
    if (status == 0 && checkLinkFirst) {
        if (const auto r = session.CheckLink(); r != CDriveSession::Result::Ok)
            status = ReportFailure(cmd, session, r, err);
    }
    if (status == 0)
        status = FindCommand(cmd.verb)->onLink(session, cmd, prepared,
                                               CommandIo{out, err, {}, [] { return TakeStopSignal(0); }});
    if (!out.str().empty())
        result = Json::parse(out.str(), nullptr, false);
    messages = Messages(err.str());
    return status;
}

}  // namespace

int RunShell(const CommandLine& shell, int inputFd, std::ostream& out, std::ostream& err)
{
    // Ctrl-C ends the shell between two commands, or a write between two
    // registers (before the port opens: the link's threads inherit the mask).
    BlockStopSignals();
    CDriveSession session;
    session.State().SetSlaveAddress(shell.slave);
    session.SetWireTrace(shell.verbose);
    session.SetLineFormat(shell.format);
    std::string why;
    if (!session.Open(shell.port, shell.baud, shell.lineMode, why, shell.timeoutMs)) {
        err << "ardelctl: " << why << "\n";
        return kExitPort;
    }
    if (const auto r = session.CheckLink(); r != CDriveSession::Result::Ok)
        return ReportFailure(shell, session, r, err);

    CLineReader input(inputFd);
    int worst = 0, lineNumber = 0;
    bool checkLinkFirst = false;
    std::string line;
    for (int signal = 0;;) {
        const CLineReader::Got got = input.Next(line, signal);
        if (got == CLineReader::Got::Stopped)
            return InterruptedStatus(signal);
        if (got == CLineReader::Got::End)
            break;
        ++lineNumber;
        const std::string command = Trimmed(line);
        if (command.empty() || command[0] == '#')
            continue;
        if (command == "quit")
            break;
        Json result;
        std::string messages;
        const int status = RunOne(session, shell, command, checkLinkFirst, result, messages);
        Json doc;
        doc["line"] = lineNumber;
        doc["command"] = command;
        doc["status"] = status;
        if (!result.is_null() && !result.is_discarded())
            doc["result"] = std::move(result);
        if (!messages.empty())
            doc[status == 0 ? "messages" : "error"] = messages;
        out << doc.dump() << "\n" << std::flush;
        if (status > 128)
            return status;  // a stop signal in the middle of a write
        // A drive that failed to answer may have lost the link: the next
        // command proves it first.
        checkLinkFirst = status == kExitDrive;
        if (Severity(status) > Severity(worst))
            worst = status;
    }
    return worst;
}

}  // namespace ctl
