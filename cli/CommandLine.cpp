#include "cli/CommandLine.h"

#include "link/DriveRegisters.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ctl {

std::string Usage()
{
    return
    std::string("usage: ardelctl --port PATH [--baud N] [--line-mode M] COMMAND\n") +
    "  read ADDR...          read registers (0 to " + std::to_string(kRegLast) + ", decimal or 0x hex)\n"
    "  write ADDR=VALUE...   write registers (value -32768 to 65535), then read them back\n"
    "  sweep                 read all " + std::to_string(kRegisterCount) + " registers and print them with their names\n"
    "options:\n"
    "  --port PATH           serial device, e.g. /dev/ttyUSB0\n"
    "  --baud N              " + BaudRateListText() + " (default " + std::to_string(kDefaultBaud) + ")\n"
    "  --line-mode M         DTR/RTS control: 0 handshake, 1 on, 2 off (default)\n"
    "  --timeout MS          wait this long for each answer before repeating (default 100;\n"
    "                        more for slow drives and radio links)\n"
    "  --verbose             say what the link found (an echoing adapter, repeats)\n"
    "  --help                this text\n"
    "exit status: 0 success, 1 drive error, 2 bad command line, 3 port cannot be opened\n";
}

namespace {

bool ParseInt(const char* text, long lo, long hi, int& out)
{
    if (!text || !*text)
        return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 0);
    if (errno || *end || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& error)
{
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        std::string opt = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (opt == "--help") {
            out.help = true;
            return true;
        } else if (opt == "--port") {
            const char* v = value();
            if (!v || !*v) {
                error = "--port needs a device path";
                return false;
            }
            out.port = v;
        } else if (opt == "--baud") {
            const char* v = value();
            if (!ParseInt(v, 1, 4000000, out.baud) || !IsSupportedBaud(out.baud)) {
                error = std::string("bad baud rate '") + (v ? v : "") + "'";
                return false;
            }
        } else if (opt == "--timeout") {
            const char* v = value();
            if (!ParseInt(v, 1, 60000, out.timeoutMs)) {
                error = std::string("bad time-out '") + (v ? v : "") + "' (1 to 60000 ms)";
                return false;
            }
        } else if (opt == "--verbose") {
            out.verbose = true;
        } else if (opt == "--line-mode") {
            const char* v = value();
            if (!ParseInt(v, 0, 3, out.lineMode)) {
                error = std::string("bad line mode '") + (v ? v : "") + "'";
                return false;
            }
        } else {
            error = "unknown option " + opt;
            return false;
        }
    }
    if (out.port.empty()) {
        error = "--port is required";
        return false;
    }
    if (i >= argc) {
        error = "no command given";
        return false;
    }
    const std::string verb = argv[i++];
    if (verb == "read") {
        out.verb = Verb::Read;
        for (; i < argc; ++i) {
            int a;
            if (!ParseInt(argv[i], 0, kRegisterCount - 1, a)) {
                error = std::string("bad address '") + argv[i] + "' (0 to " + std::to_string(kRegLast) + ")";
                return false;
            }
            out.addresses.push_back(a);
        }
        if (out.addresses.empty()) {
            error = "read needs at least one address";
            return false;
        }
    } else if (verb == "write") {
        out.verb = Verb::Write;
        for (; i < argc; ++i) {
            std::string arg = argv[i];
            auto eq = arg.find('=');
            int a, v;
            if (eq == std::string::npos || !ParseInt(arg.substr(0, eq).c_str(), 0, kRegisterCount - 1, a)) {
                error = "bad write '" + arg + "' (ADDR=VALUE, address 0 to " + std::to_string(kRegLast) + ")";
                return false;
            }
            if (a == kRegLinkCheck) {
                error = "register " + std::to_string(kRegLinkCheck) + " is the link check and cannot be written";
                return false;
            }
            if (!ParseInt(arg.substr(eq + 1).c_str(), -32768, 65535, v)) {
                error = "bad value in '" + arg + "' (-32768 to 65535)";
                return false;
            }
            out.writes.emplace_back(a, v);
        }
        if (out.writes.empty()) {
            error = "write needs at least one ADDR=VALUE";
            return false;
        }
    } else if (verb == "sweep") {
        out.verb = Verb::Sweep;
        if (i < argc) {
            error = "sweep takes no arguments";
            return false;
        }
    } else {
        error = "unknown command '" + verb + "'";
        return false;
    }
    return true;
}

}  // namespace ctl
