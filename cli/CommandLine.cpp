#include "cli/CommandLine.h"

#include "link/DriveRegisters.h"
#include "link/LinkState.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>

#ifndef ARDEL_VERSION
#define ARDEL_VERSION "0"
#endif

namespace ctl {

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

// What CLI11 fills in; numbers stay text until ParseInt reads them, so that
// they are decimal or 0x hex everywhere and each error names its option.
struct Fields {
    std::string port, baud, lineMode, timeout, slave;
    bool verbose = false;
    std::vector<std::string> args;  // the command's arguments, in order
    bool json = false, all = false, force = false, dryRun = false;
    std::string period, duration, output, slaves;
    CLI::Option* baudOption = nullptr;
    CLI::Option* timeoutOption = nullptr;
    CLI::Option* periodOption = nullptr;
    CLI::Option* durationOption = nullptr;
    CLI::Option* slavesOption = nullptr;
    std::map<Verb, CLI::App*> verbs;
};

struct VerbOption {
    const char* name;
    std::initializer_list<Verb> verbs;
};
// The options of the commands, for the message when one comes with another command.
constexpr VerbOption kVerbOptions[] = {
    {"--json", {Verb::Read, Verb::Sweep, Verb::Diff}},
    {"--all", {Verb::Save}},
    {"--force", {Verb::Save, Verb::Monitor}},
    {"--dry-run", {Verb::Restore}},
    {"--period", {Verb::Monitor}},
    {"--duration", {Verb::Monitor}},
    {"--output", {Verb::Monitor}},
    {"--slaves", {Verb::Scan}},
};

std::string SignalList()
{
    std::string signals;
    for (const SignalInfo& info : kSignals)
        if (info.signal != MonitorSignal::None)
            signals += std::string(signals.empty() ? "" : ", ") + "\"" + info.name + "\"";
    return signals;
}

std::string ScanBound()
{
    const int tries = static_cast<int>(kBaudRates.size());
    const int perTry = kDefaultScanTimeoutMs + kScanTryOverheadMs;
    return "A run makes " + std::to_string(tries) +
           " tries per address (one per baud rate, or only --baud),\n"
           "each waiting --timeout ms (default " +
           std::to_string(kDefaultScanTimeoutMs) +
           ") for the answer, and takes at most\n"
           "tries x (time-out + " +
           std::to_string(kScanTryOverheadMs) + " ms): at the default " + std::to_string(tries * perTry) +
           " ms for one address,\n" +
           std::to_string((tries * perTry * (LinkState::kMaxSlave - LinkState::kMinSlave + 1) + 999) / 1000) +
           " s for --slaves 1-247. Prints one line per answer, as the options that reach\n"
           "the drive (\"--baud 38400 --slave 7\"), and nothing else; exit status 1 when no drive answered.";
}

constexpr const char* kExitStatusText =
    "exit status:\n"
    "  0  success\n"
    "  1  the drive did not answer or not as asked: a register refused, not held, or written\n"
    "     but not read back; monitor took no sample at all; scan found no drive\n"
    "  2  bad command line or parameter file (a restore file without registers too): nothing was sent;\n"
    "     save or monitor --output could not write its file, or standard output could not be written\n"
    "  3  the port cannot be opened\n"
    "  4  diff found differences\n";

std::string CommonFooter()
{
    return std::string(
               "The common options (--port PATH, --baud N, --slave N, --timeout MS, ...) go\n"
               "before or after the command: ardelctl --help lists them.\n") +
           kExitStatusText;
}

void Build(CLI::App& app, Fields& f)
{
    app.description(
        "Reads, writes, keeps and compares a servo drive's registers over RS-485\n"
        "(Modbus RTU), samples its monitor signals and finds it on the line.");
    app.set_version_flag("--version", VersionText(), "print the version and exit");
    app.get_formatter()->column_width(30);
    app.get_formatter()->label("TEXT", "");
    app.allow_extras();
    app.require_subcommand(0, 1);
    app.add_option("--port", f.port, "serial device, e.g. /dev/ttyUSB0")->type_name("PATH");
    f.baudOption =
        app.add_option("--baud", f.baud, BaudRateListText() + " (default " + std::to_string(kDefaultBaud) + ")")
            ->type_name("N");
    app.add_option("--slave", f.slave, "the drive's address, 1 to 247 (default 1)")->type_name("N");
    app.add_option("--line-mode", f.lineMode, "DTR/RTS control: 0 handshake, 1 on, 2 off (default)")->type_name("M");
    f.timeoutOption = app.add_option("--timeout", f.timeout,
                                     "wait this long for each answer before repeating (default 100;\n"
                                     "more for slow drives and radio links)")
                          ->type_name("MS");
    app.add_flag("--verbose", f.verbose, "say what the link found (an echoing adapter, repeats)");
    app.footer(
        std::string("Options go before or after the command, as --opt VALUE or --opt=VALUE.\n"
                    "Numbers are decimal (leading zeros too) or 0x hex. A register is written once per command.\n"
                    "A parameter file is checked whole before anything is sent; a bad one writes nothing.\n"
                    "Each command has its own help: ardelctl COMMAND --help.\n") +
        kExitStatusText);

    auto verb = [&](const char* name, Verb v, const std::string& summary, const char* args,
                    const std::string& argsHelp) {
        CLI::App* sub = app.add_subcommand(name, summary);
        sub->allow_extras();
        sub->fallthrough();
        sub->footer(CommonFooter());
        if (args)  // without, an argument stays over and is named in the error
            sub->add_option(args, f.args, argsHelp);
        f.verbs[v] = sub;
        return sub;
    };
    CLI::App* read =
        verb("read", Verb::Read, "read registers", "ADDR", "0 to " + std::to_string(kRegLast) + ", decimal or 0x hex");
    read->add_flag("--json", f.json, "print one JSON document");
    verb("write", Verb::Write, "write registers, then read them back", "ADDR=VALUE",
         "address 0 to " + std::to_string(kRegLast) + ", value -32768 to 65535");
    CLI::App* sweep =
        verb("sweep", Verb::Sweep,
             "read all " + std::to_string(kRegisterCount) + " registers and print them with their names", nullptr, "");
    sweep->add_flag("--json", f.json, "print one JSON document");
    CLI::App* save = verb("save", Verb::Save, "read the registers the screens write into a parameter file", "FILE",
                          "the parameter file");
    save->add_flag("--all", f.all, "every register");
    save->add_flag("--force", f.force, "replace an existing FILE");
    CLI::App* diff = verb("diff", Verb::Diff, "list the registers whose drive value differs from FILE", "FILE",
                          "the parameter file");
    diff->add_flag("--json", f.json, "print one JSON document");
    CLI::App* restore = verb("restore", Verb::Restore, "write the registers that differ from FILE and read each back",
                             "FILE", "the parameter file");
    restore->add_flag("--dry-run", f.dryRun, "only list them");
    CLI::App* monitor = verb("monitor", Verb::Monitor, "sample signals as CSV until --duration has passed or Ctrl-C",
                             "SIGNAL", "by name, any case, with or without spaces");
    f.periodOption = monitor
                         ->add_option("--period", f.period,
                                      "sample period (default " + std::to_string(kDefaultMonitorPeriodMs) + ", 1 to " +
                                          std::to_string(kMaxMonitorPeriodMs) + ")")
                         ->type_name("MS")
                         ->expected(0, 1);
    f.durationOption = monitor->add_option("--duration", f.duration, "stop after S seconds (default: Ctrl-C)")
                           ->type_name("S")
                           ->expected(0, 1);
    monitor
        ->add_option("--output", f.output,
                     "write the samples to FILE instead of standard output, each row\n"
                     "with its wall-clock time, written as it is taken")
        ->type_name("FILE");
    monitor->add_flag("--force", f.force, "replace an existing --output FILE");
    monitor->footer(
        "Time in ms since the start, one column per signal; with --output the local\n"
        "ISO 8601 time of each sample first (time,time_ms,...). Signals: " +
        SignalList() +
        ".\nLost ticks and the rate achieved are reported on standard error when the line\n"
        "cannot keep the period.\n\n" +
        CommonFooter());
    CLI::App* scan =
        verb("scan", Verb::Scan, "find the drive: the link check at each baud rate (and address)", nullptr, "");
    f.slavesOption =
        scan->add_option("--slaves", f.slaves, "try each address from A to B (default: --slave)")->type_name("A-B");
    scan->footer(ScanBound() + "\n\n" + CommonFooter());
    verb("ports", Verb::Ports,
         "list the serial devices with their USB product, maker, serial number and by-id name (needs no --port)",
         nullptr, "");
}

bool CheckArguments(const std::string& verb, CommandLine& out, const std::vector<std::string>& args, std::string& error)
{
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
    case Verb::Scan:
    case Verb::Ports:
        if (!args.empty()) {
            error = verb + " takes no arguments";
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

// An option CLI11 did not place: another command's, or none at all.
std::string MisplacedOption(const std::string& extra, Verb verb, const std::string& verbName)
{
    const std::string name = extra.substr(0, extra.find('='));
    for (const VerbOption& o : kVerbOptions) {
        if (name != o.name)
            continue;
        for (Verb v : o.verbs)
            if (v == verb)
                return name + " goes after the command (" + verbName + " " + name + ")";
        if (verb != Verb::None)
            return name + " does not go with " + verbName;
    }
    return "unknown option " + name + (verb == Verb::None ? "" : " for " + verbName);
}

bool ParseSlaves(const std::string& text, int& first, int& last)
{
    const auto dash = text.find('-');
    if (dash == std::string::npos)
        return ParseInt(text.c_str(), LinkState::kMinSlave, LinkState::kMaxSlave, first) && (last = first, true);
    return ParseInt(text.substr(0, dash).c_str(), LinkState::kMinSlave, LinkState::kMaxSlave, first) &&
           ParseInt(text.substr(dash + 1).c_str(), LinkState::kMinSlave, LinkState::kMaxSlave, last) && first <= last;
}

}  // namespace

std::string VersionText()
{
    return std::string("ardelctl ") + ARDEL_VERSION;
}

std::string Usage()
{
    CLI::App app{"", "ardelctl"};
    Fields f;
    Build(app, f);
    return app.help();
}

bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& error)
{
    CLI::App app{"", "ardelctl"};
    Fields f;
    Build(app, f);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out.help = true;
        out.helpText = app.help();
        return true;
    } catch (const CLI::CallForVersion&) {
        out.version = true;
        return true;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return false;
    }

    std::string verbName;
    for (const auto& [v, sub] : f.verbs)
        if (sub->parsed()) {
            out.verb = v;
            verbName = sub->get_name();
        }
    // Whatever CLI11 left: options of another command or of none, and (for
    // lack of a command) arguments.
    std::vector<std::string> args = f.args;
    for (const std::string& extra : app.remaining(true)) {
        if (extra.rfind("--", 0) == 0) {
            error = MisplacedOption(extra, out.verb, verbName);
            return false;
        }
        if (out.verb == Verb::None) {
            error = "unknown command '" + extra + "'";
            return false;
        }
        args.push_back(extra);
    }

    out.port = f.port;
    if (!f.baud.empty() && (!ParseInt(f.baud.c_str(), 1, 4000000, out.baud) || !IsSupportedBaud(out.baud))) {
        error = "bad baud rate '" + f.baud + "'";
        return false;
    }
    if (f.timeoutOption->count() > 0) {
        if (!ParseInt(f.timeout.c_str(), 1, 60000, out.timeoutMs)) {
            error = "bad time-out '" + f.timeout + "' (1 to 60000 ms)";
            return false;
        }
        out.timeoutGiven = true;
    }
    if (!f.lineMode.empty() && !ParseInt(f.lineMode.c_str(), 0, 3, out.lineMode)) {
        error = "bad line mode '" + f.lineMode + "'";
        return false;
    }
    if (!f.slave.empty() && !ParseInt(f.slave.c_str(), LinkState::kMinSlave, LinkState::kMaxSlave, out.slave)) {
        error = "bad slave address '" + f.slave + "' (1 to 247)";
        return false;
    }
    out.verbose = f.verbose;
    if (out.port.empty() && out.verb != Verb::Ports) {
        error = "--port is required";
        return false;
    }
    if (out.verb == Verb::None) {
        error = "no command given";
        return false;
    }

    out.json = f.json;
    out.all = f.all;
    out.force = f.force;
    out.dryRun = f.dryRun;
    if (f.periodOption->count() > 0 && !ParseInt(f.period.c_str(), 1, kMaxMonitorPeriodMs, out.periodMs)) {
        error = "bad period '" + f.period + "' (1 to " + std::to_string(kMaxMonitorPeriodMs) + " ms)";
        return false;
    }
    if (f.durationOption->count() > 0) {
        errno = 0;
        char* end = nullptr;
        const char* text = f.duration.c_str();
        const double seconds = std::strtod(text, &end);
        if (!*text || errno || *end || !(seconds > 0) || seconds > kMaxMonitorDurationS) {
            error = "bad duration '" + f.duration + "' (seconds, more than 0)";
            return false;
        }
        out.durationMs = std::max(1LL, static_cast<long long>(seconds * 1000.0 + 0.5));
    }
    out.output = f.output;
    out.firstSlave = out.lastSlave = out.slave;
    if (f.slavesOption->count() > 0 && !ParseSlaves(f.slaves, out.firstSlave, out.lastSlave)) {
        error = "bad address range '" + f.slaves + "' (A-B, each 1 to 247, A not above B)";
        return false;
    }
    if (out.verb == Verb::Scan) {
        if (!out.timeoutGiven)
            out.timeoutMs = kDefaultScanTimeoutMs;
        if (f.baudOption->count() == 0)
            out.baud = 0;  // every rate
    }
    return CheckArguments(verbName, out, args, error);
}

}  // namespace ctl
