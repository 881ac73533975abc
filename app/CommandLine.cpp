/*
 * Reads the ardel-servo options with QCommandLineParser but words its own usage, version and error
 * texts. ParseCommandLine collects the arguments, lets the parser split them, turns a parser
 * failure into a message through UnknownArgument or SwitchWithValue, and then checks each value
 * before storing it. Ports and numbers are stored as they pass and the switches last, so after a
 * false return the options may be partly filled and only the error text counts.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdlib>

#ifndef ARDEL_VERSION
// Applies when the build defines no version; --version then prints "ardel-servo 0".
#define ARDEL_VERSION "0"
#endif

namespace servo {

namespace {

const char kPortNeedsPath[] = "--port needs a device path";
const char kTimeoutRange[] = "--timeout needs a number of milliseconds from 1 to 60000";
const char kSlaveRange[] = "--slave needs an address from 1 to 247";

// A whole decimal number in [low, high], nothing else in the text.
bool ParseNumber(const QString& text, int low, int high, int& value)
{
    const std::string digits = text.toStdString();
    if (digits.empty())
        return false;
    char* end = nullptr;
    const long n = std::strtol(digits.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "100ms" leaves end on the 'm' and is
    // refused. A number too large for long comes back as LONG_MAX and fails the upper limit.
    // Testing the range while n is still a long makes the cast below lossless.
    if (!end || *end != '\0' || n < low || n > high)
        return false;
    value = static_cast<int>(n);
    return true;
}

// The argument as typed that named the unknown option `name` (the parser
// strips its dashes and any "=value").
std::string UnknownArgument(const QStringList& args, const QString& name)
{
    // Starts at 1 because entry 0 is the program name.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1Char('-')))
            continue;
        QString bare = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        // Cuts at the first '=': "--foo=3" becomes "foo", the form in which the parser reports the
        // name.
        bare = bare.section(QLatin1Char('='), 0, 0);
        if (bare == name)
            return arg.toStdString();
    }
    // No argument matched, so the dashes are rebuilt from the length of the name: "x" gives "-x",
    // "foo" gives "--foo".
    return (name.size() == 1 ? "-" : "--") + name.toStdString();
}

// "--demo=1": a switch given a value, named as typed.
std::string SwitchWithValue(const QStringList& args, const QStringList& switches)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        if (!arg.startsWith(QLatin1Char('-')) || equals < 0)
            continue;
        // For "--demo=1" the '=' is at index 6, so left gives "--demo" and mid(2) gives "demo",
        // which is looked up among the switches. The message keeps the dashes as typed.
        const QString name = arg.left(equals).mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        if (switches.contains(name))
            return arg.left(equals).toStdString() + " takes no value";
    }
    return "bad command line";
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The parser takes the first entry as the program name, and args.last() further down needs a
    // list that is not empty, so an argc of 0 gets a name here.
    if (args.isEmpty())
        args << QStringLiteral("ardel-servo");

    // The usage text is ours (CommandLineUsage); the parser only parses.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption demo(QStringLiteral("demo"));
    const QCommandLineOption noSettings(QStringLiteral("no-settings"));
    // The third argument names the value, and naming one is what makes the option take a value;
    // the four options above have none and are plain switches.
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("MS"));
    const QCommandLineOption slave(QStringLiteral("slave"), QString(), QStringLiteral("N"));
    QCommandLineParser parser;
    // One option per argument, so that an unknown one is reported as typed.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({help, version, demo, noSettings, port, timeout, slave});

    // parse, unlike process, neither prints nor exits, so every fault goes back to the caller as
    // text.
    if (!parser.parse(args)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            error = "unknown option '" + UnknownArgument(args, parser.unknownOptionNames().first()) + "'";
            return false;
        }
        // The only other faults: a value option last without its value, or a
        // value given to a switch ("--demo=1").
        const QString last = args.last();
        if (last == QLatin1String("--port"))
            error = kPortNeedsPath;
        else if (last == QLatin1String("--timeout"))
            error = kTimeoutRange;
        else if (last == QLatin1String("--slave"))
            error = kSlaveRange;
        else
            error = SwitchWithValue(args, help.names() + version.names() + demo.names() + noSettings.names());
        return false;
    }
    // There are no positional arguments, so a stray word such as "foo" is reported like an unknown
    // option.
    if (!parser.positionalArguments().isEmpty()) {
        error = "unknown option '" + parser.positionalArguments().first().toStdString() + "'";
        return false;
    }

    // values returns the paths in the order typed and push_back keeps it, so the first --port
    // stays first. "--port=" arrives here as an empty path and is refused.
    for (const QString& path : parser.values(port)) {
        if (path.isEmpty()) {
            error = kPortNeedsPath;
            return false;
        }
        options.ports.push_back(path.toStdString());
    }
    if (parser.isSet(timeout)) {
        // The last one given counts, as with every option that takes one value.
        if (!ParseNumber(parser.values(timeout).last(), 1, 60000, options.timeoutMs)) {
            error = kTimeoutRange;
            return false;
        }
        // Lets the caller tell "--timeout 100" from no option at all, since timeoutMs is 100 in
        // both cases.
        options.timeoutGiven = true;
    }
    // Without --slave the second half is not evaluated and slaveAddress keeps its initial value.
    if (parser.isSet(slave) &&
        !ParseNumber(parser.values(slave).last(), kMinSlaveAddress, kMaxSlaveAddress, options.slaveAddress)) {
        error = kSlaveRange;
        return false;
    }
    // Reached only when all values are good: "--help --timeout 0" fails with the time-out message
    // instead of asking for help.
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    options.demo = parser.isSet(demo);
    options.noSettings = parser.isSet(noSettings);
    return true;
}

std::string CommandLineUsage()
{
    // The baud rate comes from kDefaultBaud, but the time-out default and both ranges are typed
    // into the text and must be changed by hand along with the code.
    return "Usage: ardel-servo [--port PATH]... [--demo] [--timeout MS] [--slave N] [--no-settings]\n"
           "Commissions a motor drive (Modbus RTU slave) over an RS-485 serial line.\n"
           "\n"
           "  --port PATH     put the serial device PATH first in the port list; may be\n"
           "                  given more than once (the first is opened at start-up)\n"
           "  --demo          run a simulated drive on a pseudo-terminal in this process\n"
           "                  and list it first\n"
           "  --timeout MS    wait this long for each answer before repeating it\n"
           "                  (default 100; more for slow drives and radio links)\n"
           "  --slave N       the drive's slave address, 1 to 247 (default 1)\n"
           "  --no-settings   start as on a first start: neither read nor write the\n"
           "                  remembered port, baud rate, channels and window size\n"
           "  -h, --help      show this text and exit\n"
           "  --version       show the version and exit\n"
           "\n"
           "Options take their value as '--port PATH' or '--port=PATH'.\n"
           "Without options the last port that connected is tried first, at its baud\n"
           "rate; on a first start the first serial port found is opened at " +
           std::to_string(kDefaultBaud) +
           " baud.\n"
           "Exit status: 0 normally, 2 for a bad command line.\n";
}

std::string CommandLineVersion()
{
    return std::string("ardel-servo ") + ARDEL_VERSION + "\n";
}

}  // namespace servo
