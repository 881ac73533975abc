#include "cli/CommandLine.h"

#include "link/DriveRegisters.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace ctl {

std::string Usage()
{
    std::string signals;
    for (const SignalInfo& info : kSignals)
        if (info.signal != MonitorSignal::None)
            signals += std::string(signals.empty() ? "" : ", ") + "\"" + info.name + "\"";
    return
    std::string("usage: ardelctl --port PATH [--baud N] [--line-mode M] COMMAND\n") +
    "  read ADDR... [--json]      read registers (0 to " + std::to_string(kRegLast) + ", decimal or 0x hex)\n"
    "  write ADDR=VALUE...        write registers (value -32768 to 65535), then read them back\n"
    "  sweep [--json]             read all " + std::to_string(kRegisterCount) + " registers and print them with their names\n"
    "  save FILE [--all] [--force]\n"
    "                             read the registers the screens write (--all: every register)\n"
    "                             into a parameter file; an existing FILE only with --force\n"
    "  diff FILE [--json]         list the registers whose drive value differs from FILE\n"
    "  restore FILE [--dry-run]   write the registers that differ from FILE and read each back;\n"
    "                             --dry-run only lists them\n"
    "  monitor SIGNAL... [--period MS] [--duration S]\n"
    "                             sample signals as CSV (time in ms, one column per signal) until\n"
    "                             S seconds have passed or Ctrl-C; period default " + std::to_string(kDefaultMonitorPeriodMs) + " ms\n"
    "                             signals: " + signals + "\n"
    "options:\n"
    "  --port PATH           serial device, e.g. /dev/ttyUSB0\n"
    "  --baud N              " + BaudRateListText() + " (default " + std::to_string(kDefaultBaud) + ")\n"
    "  --line-mode M         DTR/RTS control: 0 handshake, 1 on, 2 off (default)\n"
    "  --timeout MS          wait this long for each answer before repeating (default 100;\n"
    "                        more for slow drives and radio links)\n"
    "  --verbose             say what the link found (an echoing adapter, repeats)\n"
    "  --json                read, sweep, diff: print one JSON document\n"
    "  --help                this text\n"
    "Numbers are decimal (leading zeros too) or 0x hex. A register is written once per command.\n"
    "A parameter file is checked whole before anything is sent; a bad one writes nothing.\n"
    "exit status:\n"
    "  0  success\n"
    "  1  the drive did not answer or not as asked: a register refused, not held, or written\n"
    "     but not read back; monitor took no sample at all\n"
    "  2  bad command line or parameter file (a restore file without registers too): nothing was sent;\n"
    "     save could not write its file\n"
    "  3  the port cannot be opened\n"
    "  4  diff found differences\n";
}

MonitorSignal SignalByName(const std::string& name)
{
    auto compact = [](const std::string& text) {
        std::string out;
        for (char c : text)
            if (c != ' ' && c != '-' && c != '_')
                out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return out;
    };
    const std::string wanted = compact(name);
    for (const SignalInfo& info : kSignals)
        if (info.signal != MonitorSignal::None && compact(info.name) == wanted)
            return info.signal;
    return MonitorSignal::None;
}

namespace {

// A number as a user writes it: decimal (leading zeros are still decimal) or
// 0x hex, with an optional sign; never octal, no blanks, nothing after it.
bool ParseInt(const char* text, long lo, long hi, int& out)
{
    if (!text)
        return false;
    const char* digits = text + (*text == '-' || *text == '+' ? 1 : 0);
    int base = 10;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits += 2;
    }
    if (!*digits)
        return false;
    for (const char* c = digits; *c; ++c)
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(*c)) : std::isdigit(static_cast<unsigned char>(*c))))
            return false;
    errno = 0;
    char* end = nullptr;
    const long magnitude = std::strtol(digits, &end, base);
    if (errno || *end || magnitude < 0)
        return false;
    const long v = *text == '-' ? -magnitude : magnitude;
    if (v < lo || v > hi)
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
    static const std::pair<const char*, Verb> kVerbs[] = {
        {"read", Verb::Read},  {"write", Verb::Write},     {"sweep", Verb::Sweep},    {"save", Verb::Save},
        {"diff", Verb::Diff},  {"restore", Verb::Restore}, {"monitor", Verb::Monitor}};
    for (const auto& [name, v] : kVerbs)
        if (verb == name)
            out.verb = v;
    if (out.verb == Verb::None) {
        error = "unknown command '" + verb + "'";
        return false;
    }

    // The command's options may stand anywhere after it; the rest are its arguments.
    std::vector<std::string> args;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            args.push_back(arg);
            continue;
        }
        auto allowed = [&](std::initializer_list<Verb> verbs) {
            for (Verb v : verbs)
                if (v == out.verb)
                    return true;
            error = arg + " does not go with " + verb;
            return false;
        };
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--json") {
            if (!allowed({Verb::Read, Verb::Sweep, Verb::Diff}))
                return false;
            out.json = true;
        } else if (arg == "--all") {
            if (!allowed({Verb::Save}))
                return false;
            out.all = true;
        } else if (arg == "--force") {
            if (!allowed({Verb::Save}))
                return false;
            out.force = true;
        } else if (arg == "--dry-run") {
            if (!allowed({Verb::Restore}))
                return false;
            out.dryRun = true;
        } else if (arg == "--period") {
            if (!allowed({Verb::Monitor}))
                return false;
            if (!ParseInt(next, 1, kMaxMonitorPeriodMs, out.periodMs)) {
                error = std::string("bad period '") + (next ? next : "") + "' (1 to " +
                        std::to_string(kMaxMonitorPeriodMs) + " ms)";
                return false;
            }
            ++i;
        } else if (arg == "--duration") {
            if (!allowed({Verb::Monitor}))
                return false;
            errno = 0;
            char* end = nullptr;
            const double s = next ? std::strtod(next, &end) : 0;
            if (!next || !*next || errno || *end || !(s > 0) || s > kMaxMonitorDurationS) {
                error = std::string("bad duration '") + (next ? next : "") + "' (seconds, more than 0)";
                return false;
            }
            out.durationMs = static_cast<long long>(s * 1000.0 + 0.5);
            if (out.durationMs < 1)
                out.durationMs = 1;
            ++i;
        } else {
            error = "unknown option " + arg + " for " + verb;
            return false;
        }
    }

    switch (out.verb) {
    case Verb::Read:
        for (const std::string& a : args) {
            int address;
            if (!ParseInt(a.c_str(), 0, kRegisterCount - 1, address)) {
                error = "bad address '" + a + "' (0 to " + std::to_string(kRegLast) + ")";
                return false;
            }
            out.addresses.push_back(address);
        }
        if (out.addresses.empty()) {
            error = "read needs at least one address";
            return false;
        }
        break;
    case Verb::Write:
        for (const std::string& arg : args) {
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
            for (const auto& [earlier, value] : out.writes)
                if (earlier == a) {
                    // Which of the two the drive would keep is no answer to give: send neither.
                    error = "register " + std::to_string(a) + " is given twice ('" + std::to_string(earlier) + "=" +
                            std::to_string(value) + "' and '" + arg + "')";
                    return false;
                }
            out.writes.emplace_back(a, v);
        }
        if (out.writes.empty()) {
            error = "write needs at least one ADDR=VALUE";
            return false;
        }
        break;
    case Verb::Sweep:
        if (!args.empty()) {
            error = "sweep takes no arguments";
            return false;
        }
        break;
    case Verb::Save:
    case Verb::Diff:
    case Verb::Restore:
        if (args.size() != 1 || args[0].empty()) {
            error = verb + " needs one FILE";
            return false;
        }
        out.file = args[0];
        break;
    case Verb::Monitor:
        for (const std::string& name : args) {
            const MonitorSignal s = SignalByName(name);
            if (s == MonitorSignal::None) {
                error = "unknown signal '" + name + "'";
                return false;
            }
            out.signals.push_back(s);
        }
        if (out.signals.empty()) {
            error = "monitor needs at least one SIGNAL";
            return false;
        }
        break;
    case Verb::None:
        break;
    }
    return true;
}

}  // namespace ctl
