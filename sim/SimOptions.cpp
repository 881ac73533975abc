/*
 * Turns the simulator's command line into a SimOptions and supplies its help text. ParseSimOptions
 * goes through the arguments once, left to right; an option's value is the argument after it, and
 * numbers go through ParseInt, which checks their range. The first argument that can't be accepted
 * ends the parse with a message in `error`, and `out` may then be partly filled. Nothing is opened
 * or started here: main applies the result to the drive, the server and its faults.
 */
#include "sim/SimOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "sim/SerialLineSetup.h"
#include "sim/SimRegisters.h"

namespace {

// Reads the whole of `text` as a number from min to max; `out` is left alone on failure. The
// limits must fit an int, since the cast relies on them.
bool ParseInt(const std::string& text, long min, long max, int& out)
{
    // strtol would turn empty text into 0 with `end` on the terminator, so "--set 5=" would pass
    // as a zero.
    if (text.empty())
        return false;
    // strtol sets errno on overflow but never clears it; an old error left there would refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes the C prefixes: "0x10" is 16 and "010" is 8.
    long v = std::strtol(text.c_str(), &end, 0);
    // `*end` catches trailing text such as "12x". The range is checked while the value is still a
    // long, before the cast could cut it.
    if (errno != 0 || *end != '\0' || v < min || v > max)
        return false;
    out = static_cast<int>(v);
    return true;
}

struct FaultName {
    const char* name;
    int bit;
};
// Both the --fault lookup and its error message read this table, but SimUsage spells the names out
// itself, so a new entry must be added there too.
constexpr FaultName kFaultNames[] = {{"over-current", kRunStatusOverCurrent},   {"over-voltage", kRunStatusOverVoltage},
                                     {"under-voltage", kRunStatusUnderVoltage}, {"over-load", kRunStatusOverLoad},
                                     {"over-temp", kRunStatusOverTemp},         {"pos-error", kRunStatusPosError},
                                     {"encoder-error", kRunStatusEncoderError}};

std::string FaultNameList()
{
    std::string list;
    for (const FaultName& f : kFaultNames)
        list += (list.empty() ? "" : ", ") + std::string(f.name);
    return list;
}

}  // namespace

// The baud rates, the default rate and the last register come from the shared constants. The other
// limits are plain text and must be changed together with those in ParseSimOptions.
std::string SimUsage(const std::string& program)
{
    return "Usage: " + program +
           " [options]\n"
           "Simulated servo drive, a Modbus RTU slave (address 1 unless --slave). Without\n"
           "--device it creates a pseudo-terminal and prints its path on the first line.\n"
           "\n"
           "  --device PATH      serve a serial device instead of a pseudo-terminal\n"
           "  --slave N          answer requests to address N, 1 to 247 (default 1), no others\n"
           "  --baud N           line speed: " +
           BaudRateListText() +
           "\n"
           "                     (default " +
           std::to_string(kDefaultBaud) +
           "); on a pseudo-terminal, given, the drive\n"
           "                     hears only requests sent with the line set to N, as on a wire\n"
           "  --parity P         none (default), even or odd, with --device\n"
           "  --stop-bits N      1 (default) or 2; on a pseudo-terminal, given, the drive\n"
           "                     hears only requests sent with the line set to N stop bits\n"
           "                     (a pseudo-terminal keeps no parity)\n"
           "  --pace             answer no sooner than the bytes take on the wire at --baud\n"
           "  --silent           answer nothing\n"
           "  --drop N           drop the next N answers\n"
           "  --corrupt N        corrupt the CRC of the next N answers\n"
           "  --exception N      answer the next N requests with exception 02\n"
           "  --stray N          send a stray byte before the next N answers\n"
           "  --stray-after N    send a stray byte after the next N answers\n"
           "  --stray-byte B     the stray byte, 0 to 255 (default 0; 0xFF is the other usual one)\n"
           "  --delay MS         work MS milliseconds on each request before answering;\n"
           "                     requests that come meanwhile are queued and answered in turn\n"
           "  --delay-at ADDR    only requests for register ADDR take the --delay\n"
           "  --duplicate MS     send every answer a second time, MS milliseconds later\n"
           "  --second-drive MS  a second drive at address 1 answers too, MS milliseconds\n"
           "                     later, with other register values\n"
           "  --second-drive-at A  ... answering from address A, whatever was asked\n"
           "                     (default: the --slave address)\n"
           "  --echo             send the request bytes back before the answer\n"
           "  --motor-off        start with the motor disabled (run bit of register 129 clear)\n"
           "  --fault NAME       set a fault bit of register 129 (repeatable): over-current,\n"
           "                     over-voltage, under-voltage, over-load, over-temp, pos-error,\n"
           "                     encoder-error (pos-error also sets itself while the position\n"
           "                     error exceeds the Pos Error setting, register 72)\n"
           "  --hangup-after MS  hang the line up after MS milliseconds\n"
           "  --set ADDR=VALUE   set register ADDR (0.." +
           std::to_string(kRegLast) +
           ") to VALUE (repeatable)\n"
           "  --help             show this text\n"
           "  --version          print the version and exit\n"
           "\n"
           "Runs until SIGINT or SIGTERM.\n";
}

// A repeated option overrides the earlier one, except that --fault and --set add up. --help
// doesn't end the parse, so a bad argument after it still makes the call fail.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error)
{
    out = SimOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& opt = args[i];
        // Moves the loop's own index on, so the value isn't read as an option next. `opt` still
        // refers to the option itself, which keeps the error messages right.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = "option " + opt + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        // The lower limit is 0, so the -1 that means "off" in some fields can't be typed; it stays
        // only when the option is left out. "--duplicate 0" therefore switches duplicates on, with
        // no delay.
        auto count = [&](int& target, long max) {
            std::string v;
            if (!value(v))
                return false;
            if (!ParseInt(v, 0, max, target)) {
                error = "option " + opt;
                error += ": '" + v + "' is not a number from 0 to " + std::to_string(max);
                return false;
            }
            return true;
        };
        std::string v;
        if (opt == "--help" || opt == "-h") {
            out.help = true;
        } else if (opt == "--version") {
            out.version = true;
        } else if (opt == "--device") {
            if (!value(out.device))
                return false;
            // An empty device means a pseudo-terminal in SimOptions, so an empty path must not get
            // through as one.
            if (out.device.empty()) {
                error = "option --device: empty path";
                return false;
            }
        } else if (opt == "--baud") {
            if (!value(v))
                return false;
            if (!ParseInt(v, 1, INT_MAX, out.baud) || !IsSupportedBaud(out.baud)) {
                error = "option --baud: '" + v + "' is not one of " + BaudRateListText();
                return false;
            }
            // Tells a typed default rate from no rate at all: only the typed one makes main
            // restrict what a pseudo-terminal hears.
            out.baudGiven = true;
        } else if (opt == "--parity") {
            if (!value(v))
                return false;
            if (!ParseParity(v, out.format.parity)) {
                error = "option --parity: '" + v + "' is not none, even or odd";
                return false;
            }
            // Shared with --stop-bits: either option makes main pass on the whole format, with the
            // other half at its default.
            out.formatGiven = true;
        } else if (opt == "--stop-bits") {
            if (!value(v))
                return false;
            // Compared as text, so "0x1" is refused here. The one character left makes the
            // subtraction below exact: '2' - '0' is 2.
            if (v != "1" && v != "2") {
                error = "option --stop-bits: '" + v + "' is not 1 or 2";
                return false;
            }
            out.format.stopBits = v[0] - '0';
            out.formatGiven = true;
        } else if (opt == "--slave" || opt == "--second-drive-at") {
            if (!value(v))
                return false;
            // Both addresses share one range, which leaves 0 in secondDriveAddress to mean that
            // the option wasn't given.
            int& target = opt == "--slave" ? out.slave : out.secondDriveAddress;
            if (!ParseInt(v, 1, 247, target)) {
                error = "option " + opt;
                error += ": '" + v + "' is not an address from 1 to 247";
                return false;
            }
        } else if (opt == "--pace") {
            out.pace = true;
        } else if (opt == "--silent") {
            out.silent = true;
        } else if (opt == "--echo") {
            out.echo = true;
        } else if (opt == "--motor-off") {
            out.motorOff = true;
        } else if (opt == "--fault") {
            if (!value(v))
                return false;
            const FaultName* found = nullptr;
            for (const FaultName& f : kFaultNames)
                if (v == f.name)
                    found = &f;
            if (!found) {
                error = "option --fault: '" + v + "' is not one of " + FaultNameList();
                return false;
            }
            // Bits are collected, so several --fault options show together.
            out.faultBits |= found->bit;
        } else if (opt == "--drop") {
            if (!count(out.drop, INT_MAX))
                return false;
        } else if (opt == "--corrupt") {
            if (!count(out.corrupt, INT_MAX))
                return false;
        } else if (opt == "--exception") {
            if (!count(out.exception, INT_MAX))
                return false;
        } else if (opt == "--stray") {
            if (!count(out.stray, INT_MAX))
                return false;
        } else if (opt == "--stray-after") {
            if (!count(out.strayAfter, INT_MAX))
                return false;
        } else if (opt == "--stray-byte") {
            if (!count(out.strayByte, 255))
                return false;
        } else if (opt == "--delay") {
            if (!count(out.delayMs, 3'600'000))
                return false;
        } else if (opt == "--delay-at") {
            if (!count(out.delayAddress, kRegLast))
                return false;
        } else if (opt == "--duplicate") {
            if (!count(out.duplicateMs, 60'000))
                return false;
        } else if (opt == "--second-drive") {
            if (!count(out.secondDriveMs, 60'000))
                return false;
        } else if (opt == "--hangup-after") {
            // 0 hangs up right after the start unless a signal is already waiting; without the
            // option the field stays -1 and the line stays up.
            if (!count(out.hangUpAfterMs, INT_MAX))
                return false;
        } else if (opt == "--set") {
            if (!value(v))
                return false;
            size_t eq = v.find('=');
            int address = 0;
            int word = 0;
            // The npos test must come first: npos + 1 wraps to 0, so a plain "5" would be read as
            // both address and value. With "5=3=4" the value is "3=4", which ParseInt refuses.
            if (eq == std::string::npos || !ParseInt(v.substr(0, eq), 0, kRegLast, address) ||
                !ParseInt(v.substr(eq + 1), -32768, 65535, word)) {
                error = "option --set: '" + v + "' is not ADDR=VALUE with ADDR 0.." + std::to_string(kRegLast) +
                        " and VALUE -32768..65535";
                return false;
            }
            // Kept in command-line order, in which main writes them to the drive.
            out.sets.emplace_back(address, word);
        } else {
            // Also reached by the "--baud=9600" form and by stray words, as options are matched
            // whole.
            error = "unknown option '" + opt + "'";
            return false;
        }
    }
    return true;
}
