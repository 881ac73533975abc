/*
 * Turns an ardelctl command line, or one line typed into the shell, into a checked CommandLine.
 * Build declares the options and commands to CLI11 from the Commands() table, with values bound as
 * text to Fields; Parse runs CLI11, sorts what it left over, adds the environment's defaults, then
 * converts and range-checks the values, and CheckArguments reads the command's own arguments. A
 * refusal returns false with one message in `error`, and `out` may then be partly filled. The
 * shell comes through SplitCommandWords and ParseShellCommand to the same Parse, and takes its
 * connection settings from the shell's own command line.
 */
#include "cli/CommandLine.h"

#include "cli/CommandTable.h"

#include "link/DriveRegisters.h"
#include "link/LinkState.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#ifndef ARDEL_VERSION
// Has to be a string literal, as VersionText appends it to a std::string.
#define ARDEL_VERSION "0"
#endif

namespace ctl {

// Compares names with case, blanks, hyphens and underscores taken out on both sides, so
// "Bus_Voltage" and "bus voltage" are the same name. The first match in the order of kSignals
// wins; None means there was no match.
MonitorSignal SignalByName(const std::string& name)
{
    auto compact = [](const std::string& text) {
        std::string out;
        // Lower-cased by hand for A to Z only, so the result does not depend on the locale.
        for (char c : text)
            if (c != ' ' && c != '-' && c != '_')
                out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return out;
    };
    const std::string wanted = compact(name);
    // An entry for None is passed over, so that a result of None can only mean an unknown name.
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
    // On false `out` keeps its value, so a caller's default survives a refused number.
    if (!text)
        return false;
    // The sign is stepped over here and put back at the end: "-0x10" is read as base 16, digits
    // "10", magnitude 16, result -16.
    const char* digits = text + (*text == '-' || *text == '+' ? 1 : 0);
    int base = 10;
    // The base is given to strtol outright: with base 0 it would take "010" as octal 8, here it is
    // 10.
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits += 2;
    }
    // Catches "", "-" and "0x", where strtol would find no digits and could pass for a 0.
    if (!*digits)
        return false;
    // strtol by itself would skip leading blanks, take a second sign ("--5") and, in base 16, a
    // second prefix ("0x0x10"); checking each character first refuses them all.
    for (const char* c = digits; *c; ++c)
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(*c))
                         : std::isdigit(static_cast<unsigned char>(*c))))
            return false;
    // strtol reports overflow through errno and never clears it, so an old error would otherwise
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long magnitude = std::strtol(digits, &end, base);
    if (errno || *end || magnitude < 0)
        return false;
    // The magnitude is not negative here, so negating it cannot overflow.
    const long v = *text == '-' ? -magnitude : magnitude;
    if (v < lo || v > hi)
        return false;
    // The cast loses nothing as long as lo and hi themselves fit an int, which every caller has to
    // keep to.
    out = static_cast<int>(v);
    return true;
}

// What CLI11 fills in; numbers stay text until ParseInt reads them, so that
// they are decimal or 0x hex everywhere and each error names its option.
struct Fields {
    std::string port, baud, lineMode, timeout, slave, parity, stopBits;
    bool verbose = false;
    // One list serves all commands: Build allows a single command per line, so their arguments
    // cannot mix.
    std::vector<std::string> args;  // the command's arguments, in order
    bool json = false, all = false, force = false, dryRun = false;
    std::string period, duration, output, slaves;
    std::string steps, reference, note, by;
    // The options belong to the CLI::App that made them, so these pointers are good only while it
    // lives. Parse asks their count() to tell an option not given from one given.
    CLI::Option* portOption = nullptr;
    CLI::Option* slaveOption = nullptr;
    CLI::Option* lineModeOption = nullptr;
    CLI::Option* parityOption = nullptr;
    CLI::Option* stopBitsOption = nullptr;
    CLI::Option* verboseOption = nullptr;
    CLI::Option* baudOption = nullptr;
    CLI::Option* timeoutOption = nullptr;
    std::map<Verb, CLI::App*> verbs;
    std::multimap<std::string, CLI::Option*> commandOptions;  // by name; --json is on several commands

    // How often a command's option was given.
    size_t Count(const std::string& name) const
    {
        // Every command that has the option adds its own entry under the name; adding them up
        // spares the caller from knowing which command was parsed.
        size_t count = 0;
        for (auto [it, end] = commandOptions.equal_range(name); it != end; ++it)
            count += it->second->count();
        return count;
    }
};

// A command's option, bound to the field its value goes to.
CLI::Option* AddCommandOption(CLI::App& sub, Fields& f, const CommandOption& o)
{
    // An empty type name in the command table marks a flag, which takes no value.
    if (o.typeName.empty()) {
        // A flag in the command table needs an entry here. Build adds the options of every command
        // on each run, so a missing one throws whatever command was typed, and Parse does not
        // catch it.
        const std::map<std::string, bool*> flags = {
            {"--json", &f.json}, {"--all", &f.all}, {"--force", &f.force}, {"--dry-run", &f.dryRun}};
        const auto flag = flags.find(o.name);
        if (flag == flags.end())
            throw std::logic_error("no field for the flag " + o.name);
        return sub.add_flag(o.name, *flag->second, o.help);
    }
    // The same rule for options with a value. Commands that share an option name share its field
    // too.
    const std::map<std::string, std::string*> values = {
        {"--period", &f.period}, {"--duration", &f.duration},   {"--output", &f.output}, {"--slaves", &f.slaves},
        {"--steps", &f.steps},   {"--reference", &f.reference}, {"--note", &f.note},     {"--by", &f.by}};
    const auto value = values.find(o.name);
    if (value == values.end())
        throw std::logic_error("no field for the option " + o.name);
    CLI::Option* option = sub.add_option(o.name, *value->second, o.help)->type_name(o.typeName);
    // Lets the option stand without a value; otherwise CLI11 reports a missing one, which
    // ParseErrorText puts into words.
    if (o.valueMayBeMissing)
        option->expected(0, 1);
    return option;
}

// Shown by the main help and, through CommonFooter, by each command's help, so a change in the
// statuses is made here once.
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

// Binds the options to f's members by reference: f must stay in place, neither copied nor moved,
// until the parse is over. Usage calls this too, which keeps its text the same as that of --help.
void Build(CLI::App& app, Fields& f)
{
    app.description(
        "Reads, writes, keeps and compares a servo drive's registers over RS-485\n"
        "(Modbus RTU), samples its monitor signals and finds it on the line.");
    app.set_version_flag("--version", VersionText(), "print the version and exit");
    app.get_formatter()->column_width(30);
    // CLI11 shows TEXT as the type of a string option; blanked, it leaves the help with only the
    // type names set here and in the command table.
    app.get_formatter()->label("TEXT", "");
    // Words CLI11 cannot place are kept rather than refused, here and on each command, so that
    // Parse can say what is wrong with them in its own terms.
    app.allow_extras();
    // No command at all is let through as well; Parse reports that itself, after looking at the
    // port.
    app.require_subcommand(0, 1);
    f.portOption = app.add_option("--port", f.port,
                                  "serial device, e.g. /dev/ttyUSB0 (default: $" + std::string(kPortVariable) + ")")
                       ->type_name("PATH");
    f.baudOption = app.add_option("--baud", f.baud,
                                  BaudRateListText() + " (default $" + kBaudVariable + ", else " +
                                      std::to_string(kDefaultBaud) + ")")
                       ->type_name("N");
    f.slaveOption =
        app.add_option("--slave", f.slave,
                       std::string("the drive's address, 1 to 247 (default $") + kSlaveVariable + ", else 1)")
            ->type_name("N");
    f.lineModeOption = app.add_option("--line-mode", f.lineMode, "DTR/RTS control: 0 handshake, 1 on, 2 off (default)")
                           ->type_name("M");
    f.parityOption =
        app.add_option("--parity", f.parity, "none (default), even or odd: the line's format with --stop-bits")
            ->type_name("P");
    f.stopBitsOption =
        app.add_option("--stop-bits", f.stopBits, "1 (default) or 2; 8 data bits always")->type_name("N");
    f.timeoutOption = app.add_option("--timeout", f.timeout,
                                     "wait this long for each answer before repeating (default 100;\n"
                                     "more for slow drives and radio links)")
                          ->type_name("MS");
    f.verboseOption =
        app.add_flag("--verbose", f.verbose,
                     "print each frame sent and received (time, bytes, latency, repeats, CRC errors,\nexceptions), "
                     "whether the adapter echoes, and the link's counts at the end");
    app.footer(
        std::string("Options go before or after the command, as --opt VALUE or --opt=VALUE; -- ends\n"
                    "the options (what follows is arguments only).\n"
                    "$ARDEL_PORT, $ARDEL_BAUD and $ARDEL_SLAVE stand for --port, --baud and --slave when\n"
                    "these are not given (scan uses neither of the last two: it is there to find them).\n"
                    "Numbers are decimal (leading zeros too) or 0x hex. A register is written once per command.\n"
                    "A parameter file is checked whole before anything is sent; a bad one writes nothing.\n"
                    "Each command has its own help: ardelctl COMMAND --help.\n") +
        kExitStatusText);

    // A command added to the table shows up here by itself; only an option name that
    // AddCommandOption does not know needs more work.
    for (const CommandInfo& c : Commands()) {
        CLI::App* sub = app.add_subcommand(c.name, c.summary);
        sub->allow_extras();
        // Hands options the command does not know up to the app, which is what lets --port and the
        // other common options follow the command.
        sub->fallthrough();
        sub->footer(c.footer.empty() ? CommonFooter() : c.footer + "\n\n" + CommonFooter());
        if (c.args != CommandArgs::None)  // without, an argument stays over and is named in the error
            sub->add_option(c.argName, f.args, c.argHelp);
        for (const CommandOption& o : c.options)
            f.commandOptions.emplace(o.name, AddCommandOption(*sub, f, o));
        f.verbs[c.verb] = sub;
    }
}

// One argument of read: an address, or a range A-B of them (both included).
bool AddAddresses(const std::string& arg, std::vector<int>& addresses, std::string& error)
{
    const std::string bounds = " (0 to " + std::to_string(kRegLast) + ")";
    // A leading '-' is a sign (refused as one), never a range.
    const auto dash = arg.empty() || arg[0] == '-' ? std::string::npos : arg.find('-');
    // No range: either there is no hyphen or it leads, as in "-5", which ParseInt then refuses for
    // being below 0.
    if (dash == std::string::npos) {
        int address;
        if (!ParseInt(arg.c_str(), 0, kRegisterCount - 1, address)) {
            error = "bad address '" + arg + "'" + bounds;
            return false;
        }
        addresses.push_back(address);
        return true;
    }
    const std::string firstText = arg.substr(0, dash), lastText = arg.substr(dash + 1);
    int first, last;
    // The bounds are wide on purpose, yet fit an int: a well-formed number outside the registers
    // gets through to the loop below, which names it. "160-200" is told there is no register 200;
    // "5--3" splits into "5" and "-3" and is told there is no register -3.
    const long any = 1L << 30;
    if (!ParseInt(firstText.c_str(), -any, any, first) || !ParseInt(lastText.c_str(), -any, any, last)) {
        error = "bad range '" + arg + "' (A-B, each 0 to " + std::to_string(kRegLast) + ")";
        return false;
    }
    for (int a : {first, last})
        if (a < 0 || a > kRegLast) {
            error = "bad range '" + arg + "': no register " + std::to_string(a) + bounds;
            return false;
        }
    if (first > last) {
        error = "bad range '" + arg + "': " + std::to_string(first) + " is above " + std::to_string(last) +
                " (A-B, A not above B)";
        return false;
    }
    // Addresses are kept in the order given, repeats included: "7 3-5 4" gives 7, 3, 4, 5, 4.
    for (int a = first; a <= last; ++a)
        addresses.push_back(a);
    return true;
}

// The kind of arguments in the command table decides how the words are read, not the verb. Results
// are appended to out's lists, so `out` has to come in with these empty; what came before a
// refused word stays in them.
bool CheckArguments(const CommandInfo& command, CommandLine& out, const std::vector<std::string>& args,
                    std::string& error)
{
    const std::string& verb = command.name;
    switch (command.args) {
    case CommandArgs::Addresses:
        for (const std::string& a : args)
            if (!AddAddresses(a, out.addresses, error))
                return false;
        if (out.addresses.empty()) {
            error = verb + " needs at least one address";
            return false;
        }
        break;
    case CommandArgs::Writes:
        for (const std::string& arg : args) {
            auto eq = arg.find('=');
            int a, v;
            // The first '=' divides the word. Without one the test stops before ParseInt, and `a`
            // is not used after a refusal.
            if (eq == std::string::npos || !ParseInt(arg.substr(0, eq).c_str(), 0, kRegisterCount - 1, a)) {
                error = "bad write '" + arg + "' (ADDR=VALUE, address 0 to " + std::to_string(kRegLast) + ")";
                return false;
            }
            // Tested before the value, so a write to this register is refused as such even when
            // its value is bad too.
            if (a == kRegLinkCheck) {
                error = "register " + std::to_string(kRegLinkCheck) + " is the link check and cannot be written";
                return false;
            }
            // The range covers a 16-bit register read as signed and as unsigned: -1 and 65535 are
            // the same bits. The number is stored as typed, not reduced to 16 bits.
            if (!ParseInt(arg.substr(eq + 1).c_str(), -32768, 65535, v)) {
                error = "bad value in '" + arg + "' (-32768 to 65535)";
                return false;
            }
            // Compares the parsed addresses, not the text, so "16=1" and "0x10=1" clash, even
            // though their values agree.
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
            error = verb + " needs at least one ADDR=VALUE";
            return false;
        }
        break;
    case CommandArgs::None:
        if (!args.empty()) {
            error = verb + " takes no arguments";
            return false;
        }
        break;
    case CommandArgs::File:
        // The name is taken as it stands, "-" included; Parse decides later where that may be
        // used.
        if (args.size() != 1 || args[0].empty()) {
            error = verb + " needs one FILE";
            return false;
        }
        out.file = args[0];
        break;
    case CommandArgs::Signals:
        for (const std::string& name : args) {
            const MonitorSignal s = SignalByName(name);
            if (s == MonitorSignal::None) {
                error = "unknown signal '" + name + "'";
                return false;
            }
            out.signals.push_back(s);
        }
        if (out.signals.empty()) {
            error = verb + " needs at least one SIGNAL";
            return false;
        }
        break;
    }
    return true;
}

// An option CLI11 did not place: another command's, or none at all.
std::string MisplacedOption(const std::string& extra, Verb verb, const std::string& verbName)
{
    // Cuts off an attached value: "--period=5" becomes "--period". Without '=' find gives npos and
    // the whole word stays.
    const std::string name = extra.substr(0, extra.find('='));
    bool someCommandTakesIt = false;
    for (const CommandInfo& c : Commands())
        for (const CommandOption& o : c.options)
            if (o.name == name) {
                // The option is this command's own but stood before it, where only the common
                // options are known: "--json read 5".
                if (c.verb == verb)
                    return name + " goes after the command (" + verbName + " " + name + ")";
                // Only noted, not returned: the entry of the command that was typed may come later
                // in the table.
                someCommandTakesIt = true;
            }
    if (someCommandTakesIt && verb != Verb::None)
        return name + " does not go with " + verbName;
    return "unknown option " + name + (verb == Verb::None ? "" : " for " + verbName);
}

// Takes "A-B", or a single address, which becomes a range of one: "7" gives 7 to 7. A missing end,
// as in "5-" or "-5", is an empty number and refused. `first` may already be changed when this
// returns false.
bool ParseSlaves(const std::string& text, int& first, int& last)
{
    const auto dash = text.find('-');
    if (dash == std::string::npos)
        return ParseInt(text.c_str(), LinkState::kMinSlave, LinkState::kMaxSlave, first) && (last = first, true);
    return ParseInt(text.substr(0, dash).c_str(), LinkState::kMinSlave, LinkState::kMaxSlave, first) &&
           ParseInt(text.substr(dash + 1).c_str(), LinkState::kMinSlave, LinkState::kMaxSlave, last) && first <= last;
}

}  // namespace

// Names the rate and address in effect, whether they were typed or came from the environment or a
// default.
std::string NoAnswerText(const CommandLine& cmd)
{
    return "no answer at " + std::to_string(cmd.baud) + " baud from address " + std::to_string(cmd.slave) +
           ": try `ardelctl scan`, or another --baud or --slave";
}

std::string VersionText()
{
    return std::string("ardelctl ") + ARDEL_VERSION;
}

// Builds a parser only to ask for its help; nothing is parsed.
std::string Usage()
{
    CLI::App app{"", "ardelctl"};
    Fields f;
    Build(app, f);
    return app.help();
}

namespace {

// Shell refuses the connection options and commands not meant for it, ignores the environment,
// asks for no port and takes no "-" as a file.
enum class Source { CommandLine, Shell };

// CLI11's message for a line it could not take, in ardelctl's words.
std::string ParseErrorText(const CLI::ParseError& e)
{
    // The cases below go by the names and wording of CLI11's errors. A message that does not fit
    // any of them ends in the general text at the bottom, so a change of wording in CLI11 costs
    // clarity, not the error.
    const std::string what = e.what();
    const auto colon = what.find(':');
    // Filled only for messages of the form "--name: ...", else empty.
    const std::string option = what.rfind("--", 0) == 0 && colon != std::string::npos ? what.substr(0, colon) : "";
    const std::string kind = e.get_name();
    if (kind == "ArgumentMismatch" && !option.empty()) {
        if (what.find("At Most") != std::string::npos)
            return option + " is given twice";
        if (what.find("missing") != std::string::npos)
            return option + " needs a value (" + option + " VALUE or " + option + "=VALUE)";
    }
    if (kind == "ConversionError") {
        // "Could not convert: --verbose = x": a flag given a value.
        const auto eq = what.find(" = ");
        const auto name = what.find("--");
        // The example above becomes "--verbose takes no value ('--verbose=x')". The test name < eq
        // keeps the length handed to substr from wrapping round.
        if (eq != std::string::npos && name != std::string::npos && name < eq)
            return what.substr(name, eq - name) + " takes no value ('" + what.substr(name, eq - name) + "=" +
                   what.substr(eq + 3) + "')";
    }
    if (kind == "ExtrasError") {
        const auto list = what.find(": ");
        return "unexpected " +
               (list == std::string::npos ? std::string("arguments") : "'" + what.substr(list + 2) + "'");
    }
    return "bad command line: " + what;
}

// "--port=" and the like: a value option given an empty value says so by name.
bool EmptyValue(int argc, char** argv, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // From here on words are arguments, even one that looks like "--port=".
        if (arg == "--")
            return false;
        // --note and --by are not in this list, so an empty one is not refused here.
        for (const char* name : {"--port", "--baud", "--slave", "--line-mode", "--parity", "--stop-bits", "--timeout",
                                 "--slaves", "--output", "--steps", "--reference"}) {
            const bool attached = arg == std::string(name) + "=";
            // The value as a word of its own, as in --port "" or an unset variable in quotes. The
            // bound is tested first, so argv is not read past its end.
            const bool separate = arg == name && i + 1 < argc && argv[i + 1][0] == '\0';
            if (attached || separate) {
                error = std::string(name) + ": empty" +
                        (std::string(name) == "--port" ? " (the serial device, e.g. --port /dev/ttyUSB0)" : "");
                return true;
            }
        }
    }
    return false;
}

// The environment's value of `name`, "" when unset or empty (both mean: no default).
std::string Environment(const char* name)
{
    // getenv gives null for an unset variable, from which a std::string must not be made.
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool Parse(int argc, char** argv, CommandLine& out, std::string& error, Source source)
{
    // Has to come first: further down an empty text for the port, rate or address counts as not
    // given, and an empty --baud would quietly become the default.
    if (EmptyValue(argc, argv, error))
        return false;
    CLI::App app{"", "ardelctl"};
    Fields f;
    Build(app, f);
    // CLI11 derives its help and version signals from ParseError, so they are caught ahead of it;
    // the other way round --help would end as an error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out.help = true;
        // CLI11 gives the help of the command when one was named, else that of the whole program.
        out.helpText = app.help();
        return true;
    } catch (const CLI::CallForVersion&) {
        out.version = true;
        return true;
    } catch (const CLI::ParseError& e) {
        error = ParseErrorText(e);
        return false;
    }

    std::string verbName;
    for (const auto& [v, sub] : f.verbs)
        if (sub->parsed()) {
            out.verb = v;
            verbName = sub->get_name();
        }
    // Whatever CLI11 left: options of another command or of none, and (for
    // lack of a command) arguments. After "--" everything is an argument.
    std::vector<std::string> args = f.args;
    bool optionsEnded = false;
    // With true it also collects what the command itself left over, not only the app's own
    // leftovers.
    for (const std::string& extra : app.remaining(true)) {
        if (!optionsEnded && extra == "--") {
            optionsEnded = true;
            continue;
        }
        // Only two hyphens make an option: "-5" or "-" goes on as an argument, for CheckArguments
        // to judge.
        if (!optionsEnded && extra.rfind("--", 0) == 0) {
            error = MisplacedOption(extra, out.verb, verbName);
            return false;
        }
        // Without a command the first stray word is taken for a mistyped one: "raed 5" reports
        // 'raed'.
        if (out.verb == Verb::None) {
            error = "unknown command '" + extra + "'";
            return false;
        }
        args.push_back(extra);
    }

    if (source == Source::Shell) {
        // ParseShellCommand replaces all of these with the shell's own values, so one typed here
        // would be dropped without a word.
        for (CLI::Option* o : {f.portOption, f.baudOption, f.slaveOption, f.lineModeOption, f.parityOption,
                               f.stopBitsOption, f.timeoutOption, f.verboseOption})
            if (o->count() > 0) {
                error =
                    o->get_name() + " goes on the shell's own command line (ardelctl " + o->get_name() + " ... shell)";
                return false;
            }
        if (out.verb != Verb::None && !FindCommand(out.verb)->inShell) {
            error = verbName + " does not run in the shell";
            return false;
        }
    }

    // The environment stands in for --port, --baud and --slave not given;
    // scan is there to find the rate and the address, and takes neither.
    std::string baudFrom = "--baud", slaveFrom = "--slave";
    if (source == Source::CommandLine) {
        if (f.portOption->count() == 0)
            f.port = Environment(kPortVariable);
        if (out.verb != Verb::Scan && f.baudOption->count() == 0 && !Environment(kBaudVariable).empty()) {
            f.baud = Environment(kBaudVariable);
            baudFrom = kBaudVariable;
        }
        if (out.verb != Verb::Scan && f.slaveOption->count() == 0 && !Environment(kSlaveVariable).empty()) {
            f.slave = Environment(kSlaveVariable);
            slaveFrom = kSlaveVariable;
        }
    }
    // Says where a bad value came from when it was not typed: a wrong rate from the environment
    // gives a message that starts with the variable's name, one from --baud gets no prefix.
    auto from = [](const std::string& name) { return name.rfind("--", 0) == 0 ? std::string() : name + ": "; };

    out.port = f.port;
    // Empty text leaves the default in out.baud. Being a number in range is not enough: the rate
    // must also be one of the supported ones.
    if (!f.baud.empty() && (!ParseInt(f.baud.c_str(), 1, 4000000, out.baud) || !IsSupportedBaud(out.baud))) {
        error = from(baudFrom) + "bad baud rate '" + f.baud + "' (" + BaudRateListText() + ")";
        return false;
    }
    // Whether it was given is recorded as well, since scan below puts in its own default only when
    // it was not.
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
    if (f.parityOption->count() > 0) {
        if (!ParseParity(f.parity, out.format.parity)) {
            error = "bad parity '" + f.parity + "' (none, even or odd)";
            return false;
        }
        out.formatGiven = true;
    }
    // Either of the two format options sets formatGiven; the half that was not given keeps its
    // default.
    if (f.stopBitsOption->count() > 0) {
        if (f.stopBits != "1" && f.stopBits != "2") {
            error = "bad stop bits '" + f.stopBits + "' (1 or 2)";
            return false;
        }
        // The text is "1" or "2" by now, so taking off '0' yields the number.
        out.format.stopBits = f.stopBits[0] - '0';
        out.formatGiven = true;
    }
    if (!f.slave.empty() && !ParseInt(f.slave.c_str(), LinkState::kMinSlave, LinkState::kMaxSlave, out.slave)) {
        error = from(slaveFrom) + "bad slave address '" + f.slave + "' (1 to 247)";
        return false;
    }
    out.verbose = f.verbose;
    // Only a wholly bare call hears this before the port is looked at. With options but neither
    // command nor port, as in "ardelctl --baud 9600", the port is named first.
    if (out.verb == Verb::None && argc <= 1) {
        error = "no command given";
        return false;
    }
    if (source == Source::CommandLine && out.port.empty() &&
        (out.verb == Verb::None || FindCommand(out.verb)->needsPort)) {
        error = std::string("--port is required (or $") + kPortVariable + ")";
        return false;
    }
    // Past this point there is a verb, which the uses of FindCommand below rely on, as they
    // dereference its result untested.
    if (out.verb == Verb::None) {
        error = "no command given";
        return false;
    }

    out.json = f.json;
    out.all = f.all;
    out.force = f.force;
    out.dryRun = f.dryRun;
    if (f.Count("--period") > 0 && !ParseInt(f.period.c_str(), 1, kMaxMonitorPeriodMs, out.periodMs)) {
        error = "bad period '" + f.period + "' (1 to " + std::to_string(kMaxMonitorPeriodMs) + " ms)";
        return false;
    }
    if (f.Count("--duration") > 0) {
        errno = 0;
        char* end = nullptr;
        const char* text = f.duration.c_str();
        const double seconds = std::strtod(text, &end);
        // Written as !(seconds > 0) to refuse NaN too, which strtod reads from "nan" and which
        // fails every comparison; infinity falls to the upper limit.
        if (!*text || errno || *end || !(seconds > 0) || seconds > kMaxMonitorDurationS) {
            error = "bad duration '" + f.duration + "' (seconds, more than 0)";
            return false;
        }
        // Rounded to the nearest millisecond but at least 1, so a tiny duration does not become 0:
        // 2.5 s gives 2500, 0.0001 s gives 0.6, cut to 0 and raised to 1.
        out.durationMs = std::max(1LL, static_cast<long long>(seconds * 1000.0 + 0.5));
    }
    out.output = f.output;
    out.steps = f.steps;
    out.reference = f.reference;
    out.note = f.note;
    out.engineer = f.by;
    // Without --slaves the range is the one address of --slave; the line below overwrites both
    // ends when it is given.
    out.firstSlave = out.lastSlave = out.slave;
    if (f.Count("--slaves") > 0 && !ParseSlaves(f.slaves, out.firstSlave, out.lastSlave)) {
        error = "bad address range '" + f.slaves + "' (A-B, each 1 to 247, A not above B)";
        return false;
    }
    if (out.verb == Verb::Scan) {
        if (!out.timeoutGiven)
            out.timeoutMs = kDefaultScanTimeoutMs;
        // --baud 0 is refused above, so 0 cannot be mistaken for a rate the user asked for.
        if (f.baudOption->count() == 0)
            out.baud = 0;  // every rate
    }
    // Fills in out.file, so it has to run before the tests for "-" below.
    if (!CheckArguments(*FindCommand(out.verb), out, args, error))
        return false;
    if (out.file == kStdioFile && out.force) {
        error = "--force does not go with - (standard output is not a file to replace)";
        return false;
    }
    if (out.verb == Verb::Report && out.file == kStdioFile && !out.json) {
        error = "report - needs --json: a PDF goes to a file";
        return false;
    }
    if (source == Source::Shell && out.file == kStdioFile) {
        error = "- is the shell's own input: give a file";
        return false;
    }
    return true;
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& error)
{
    return Parse(argc, argv, out, error, Source::CommandLine);
}

bool ParseShellCommand(const std::vector<std::string>& words, const CommandLine& shell, CommandLine& out,
                       std::string& error)
{
    // Stands in for the program's name, which both EmptyValue and CLI11 skip; without it the first
    // word would be lost.
    std::vector<std::string> args{"ardelctl"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not grow or change from here until
    // Parse is done.
    for (std::string& a : args)
        argv.push_back(a.data());
    if (!Parse(static_cast<int>(argv.size()), argv.data(), out, error, Source::Shell))
        return false;
    // Parse returns true for these two with no command filled in, so they are turned away before
    // `out` is used.
    if (out.help || out.version) {
        error = std::string(out.help ? "--help" : "--version") + " does not run in the shell";
        return false;
    }
    // Copied after the parse so that they replace the defaults Parse left in `out`.
    out.port = shell.port;
    out.baud = shell.baud;
    out.lineMode = shell.lineMode;
    out.format = shell.format;
    out.formatGiven = shell.formatGiven;
    out.timeoutMs = shell.timeoutMs;
    out.timeoutGiven = shell.timeoutGiven;
    out.slave = shell.slave;
    out.verbose = shell.verbose;
    out.json = true;  // every result is a JSON document
    return true;
}

bool SplitCommandWords(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    // Kept apart from word.empty() so that a pair of quotes with nothing between them still counts
    // as a word, an empty one.
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A closing quote does not end the word: a'b'c is abc. In double quotes a backslash takes
        // the next character as it is ("\n" is just n); in single quotes it is an ordinary
        // character.
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < line.size())
                word += line[++i];
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            // The next character is taken literally, be it a blank or a quote. A backslash at the
            // very end of the line has nothing to act on and is kept as a character by the last
            // branch.
            word += line[++i];
            inWord = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            // Several blanks in a row, or blanks at the start, make no empty words.
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote)
        return false;
    // The last word has no blank after it to finish it in the loop.
    if (inWord)
        words.push_back(word);
    return true;
}

}  // namespace ctl
