/*
 * Carries out the read, sweep and write commands on a session handed in by the caller, and turns
 * failed results into messages. Read and sweep fetch all values in one session call before
 * printing, and send a failure through ReportFailure. Write hands its list to WriteOneByOne, whose
 * callback prints or collects each outcome and counts it; the counts then decide the summary and
 * the exit status. Results go to `out`, failures to `err`.
 */
#include "cli/RegisterCommands.h"

#include "cli/ParameterCommands.h"
#include "cli/StopSignals.h"
#include "link/LinkEventText.h"
#include "link/LinkEvents.h"
#include "params/RegisterMap.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <vector>

using Json = nlohmann::ordered_json;

namespace ctl {

namespace {

// Carries no "ardelctl: " prefix, since FailureText joins several of these and ReportFailure
// prefixes the first.
std::string RefusalText(int address, int code)
{
    return "the drive refused register " + std::to_string(address) + ": " + ExceptionName(code) + " (exception " +
           std::to_string(code) + ")";
}

// printf into a string, for the text forms' aligned columns.
template <class... Args>
std::string Format(const char* format, Args... args)
{
    // snprintf cuts a longer line at 255 characters and still terminates it, so a long name loses
    // its end but cannot overrun the buffer.
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

}  // namespace

// Goes from the most specific explanation to the general one: refusals, latency and CRC counts
// kept by the session come first, and ResultText serves whatever is left. A Refused result with no
// recorded refusal also ends there.
std::string FailureText(const CommandLine& cmd, const CDriveSession& session, CDriveSession::Result r)
{
    using Result = CDriveSession::Result;
    if (r == Result::Refused && !session.Refusals().empty()) {
        std::string text;
        // Two refusals become two lines: the separator gives the second its own prefix, while the
        // first gets its prefix from ReportFailure.
        for (const CDriveSession::Refusal& f : session.Refusals())
            text += (text.empty() ? "" : "\nardelctl: ") + RefusalText(f.address, f.code);
        return text;
    }
    if (r == Result::TooSlow)
        return TooSlowText(session.TooSlowLatencyMs());
    // Must stand before the plain NoAnswer case, which would otherwise hide that damaged answers
    // did arrive.
    if (r == Result::NoAnswer && session.CrcErrors() > 0) {
        // Something answered, but never whole: noise or a wrong line format, more than a wrong address.
        const int n = session.CrcErrors();
        return "no whole answer at " + std::to_string(cmd.baud) + " baud from address " + std::to_string(cmd.slave) +
               ": " + std::to_string(n) + (n == 1 ? " answer came" : " answers came") +
               " damaged (CRC error); look at the wiring, its termination and --line-mode, or try `ardelctl scan`";
    }
    if (r == Result::NoAnswer)
        return NoAnswerText(cmd);
    return CDriveSession::ResultText(r);
}

int ReportFailure(const CommandLine& cmd, const CDriveSession& session, CDriveSession::Result r, std::ostream& err)
{
    err << "ardelctl: " << FailureText(cmd, session, r) << "\n";
    return kExitDrive;
}

// These words are the "outcome" values in write's JSON, so changing one changes what scripts see.
// The final "?" covers a value outside the enumerators.
const char* OutcomeName(CDriveSession::WriteOutcome::Kind kind)
{
    using Kind = CDriveSession::WriteOutcome::Kind;
    switch (kind) {
    case Kind::Held:
        return "held";
    case Kind::NotHeld:
        return "not-held";
    case Kind::Refused:
        return "refused";
    case Kind::Written:
        return "written-not-read-back";
    case Kind::NoAnswer:
        return "not-taken";
    }
    return "?";
}

int RunRead(CDriveSession& session, const CommandLine& cmd, std::ostream& out, std::ostream& err)
{
    std::vector<int> values;
    const auto r = session.Read(cmd.addresses, values);
    if (r != CDriveSession::Result::Ok)
        return ReportFailure(cmd, session, r, err);
    if (cmd.json) {
        PrintRegistersJson(cmd.addresses, values, out);
        return 0;
    }
    // `values` runs parallel to the requested addresses, so the index is the position in the
    // request, not the register number.
    for (size_t i = 0; i < cmd.addresses.size(); ++i) {
        if (cmd.addresses[i] == kRegLinkCheck)
            out << cmd.addresses[i] << " link check answered\n";
        else
            out << cmd.addresses[i] << " " << values[i] << "\n";
    }
    return 0;
}

int RunSweep(CDriveSession& session, const CommandLine& cmd, std::ostream& out, std::ostream& err)
{
    // Every register, with its name where the map names it.
    std::vector<int> addresses;
    // Asking for 0 upwards without gaps makes position and address the same, which is why the
    // table below can index `values` by address.
    for (int a = 0; a < kRegisterCount; ++a)
        addresses.push_back(a);
    std::vector<int> values;
    const auto r = session.Read(addresses, values);
    if (r != CDriveSession::Result::Ok)
        return ReportFailure(cmd, session, r, err);
    if (cmd.json) {
        PrintRegistersJson(addresses, values, out);
        return 0;
    }
    out << Format("%-5s %-6s %-8s %s\n", "addr", "hex", "value", "name");
    for (int a = 0; a < kRegisterCount; ++a) {
        const char* name = RegisterNameOf(a);
        // The hex cell is four characters plus three spaces, matching the header's six-wide column
        // and its space. The link check has no value to show, so its cell holds a word, and an
        // unnamed register gets an empty name because %s must not receive null.
        if (a == kRegLinkCheck)
            out << Format("%-5d 0x%02X   %-8s %s\n", a, a, "answered", name ? name : "");
        else
            out << Format("%-5d 0x%02X   %-8d %s\n", a, a, values[static_cast<size_t>(a)], name ? name : "");
    }
    return 0;
}

int RunWrite(CDriveSession& session, const CommandLine& cmd, std::ostream& out, std::ostream& err,
             const StopCheck& stop)
{
    using Kind = CDriveSession::WriteOutcome::Kind;
    // NotHeld and Refused have no counter and show only as a shortfall against the total. Four
    // writes ending held, written, not held and refused give "1 of 4 held, 1 written but not read
    // back, 0 not taken".
    size_t held = 0, written = 0, notTaken = 0;
    Json list = Json::array();
    // Each register's line as it is done (the JSON document at the end).
    auto report = [&](size_t, const CDriveSession::WriteOutcome& o) {
        held += o.kind == Kind::Held;
        written += o.kind == Kind::Written;
        notTaken += o.kind == Kind::NoAnswer;
        if (cmd.json) {
            Json w;
            w["address"] = o.address;
            const char* name = RegisterNameOf(o.address);
            w["name"] = name ? Json(name) : Json(nullptr);
            w["value"] = o.value;
            w["outcome"] = OutcomeName(o.kind);
            // The key is left out for the other outcomes, so a reader of the JSON must test for it
            // rather than expect null.
            if (o.kind == Kind::Held || o.kind == Kind::NotHeld)
                w["readBack"] = o.readBack;
            if (o.kind == Kind::Refused) {
                w["exception"] = o.code;
                w["exceptionName"] = ExceptionName(o.code);
            }
            list.push_back(std::move(w));
            return;
        }
        switch (o.kind) {
        case Kind::Held:
            out << o.address << " " << o.value << " held (reads " << o.readBack << ")\n";
            break;
        case Kind::NotHeld:
            out << o.address << " " << o.value << " NOT held (reads " << o.readBack << ")\n";
            break;
        case Kind::Refused:
            out << o.address << " " << o.value << " refused: " << ExceptionName(o.code) << " (exception " << o.code
                << ")\n";
            break;
        case Kind::Written:
            out << o.address << " " << o.value << " written, not read back\n";
            break;
        case Kind::NoAnswer:
            out << o.address << " " << o.value << " not taken: no answer\n";
            break;
        }
        // Pushes each line out at once, so a piped reader can follow a long run and keeps the
        // lines already done if it ends early.
        out << std::flush;
    };
    // The callback fills the counters and `list` by reference, so nothing below may use them
    // before this call returns.
    const WriteRun run = WriteOneByOne(session, cmd.writes, report, stop);
    const size_t total = cmd.writes.size();
    // Written before any status is chosen, so an interrupted or failed run still yields a complete
    // document. "total" is the number of writes asked for, which can exceed the entries in
    // "writes" when the run stops early.
    if (cmd.json) {
        Json doc;
        doc["writes"] = std::move(list);
        doc["total"] = total;
        doc["held"] = held;
        doc["writtenNotReadBack"] = written;
        doc["notTaken"] = notTaken;
        doc["interrupted"] = run.stopSignal != 0;
        out << doc.dump(2) << "\n" << std::flush;
    }
    // Tested ahead of the held count, so a stop signal decides the status even if every register
    // was held by then.
    if (run.stopSignal != 0) {
        if (!cmd.json)
            out << "interrupted: wrote " << run.done << " of " << total << "\n" << std::flush;
        return InterruptedStatus(run.stopSignal);
    }
    // Only a confirmed read-back counts as success: a single write that was not read back leads to
    // kExitDrive. An empty write list passes, as 0 equals 0.
    if (held == total)
        return 0;
    const CDriveSession::Result r = run.result;
    // A lost link or CRC error is named as the cause; other shortfalls get the general sentence,
    // since the reasons already stand in the per-register output.
    if (CDriveSession::LinkGone(r) || r == CDriveSession::Result::CrcError)
        err << "ardelctl: " << CDriveSession::ResultText(r) << "\n";
    else
        err << "ardelctl: not every register holds the value written\n";
    err << "ardelctl: " << held << " of " << total << " held, " << written << " written but not read back, " << notTaken
        << " not taken\n";
    return kExitDrive;
}

}  // namespace ctl
