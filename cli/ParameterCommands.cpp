/*
 * Carries out save, diff, restore and monitor in two stages. PrepareCommand checks and loads the
 * files a command needs and returns an exit status if one is unusable; RunParameterCommand then
 * works on an open session with what was prepared. Register traffic passes through ReadRegisters
 * and WriteRegisters, which turn session results into a DriveAnswer that DriveFailed can print.
 * Restore writes the differences found by the same comparison that Diff prints. Error messages go
 * to `err`, and the exit status separates file faults from drive faults and from mere differences.
 */
#include "cli/ParameterCommands.h"

#include "cli/DriveSession.h"
#include "cli/MonitorRecording.h"
#include "cli/StopSignals.h"
#include "link/LinkEvents.h"
#include "monitor/CurveCsv.h"
#include "params/RegisterMap.h"
#include "platform/core/ErrnoText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <thread>

#ifndef ARDEL_VERSION
// Used when the build defines no version; it ends up in the program field of a saved parameter
// file.
#define ARDEL_VERSION "0"
#endif

using Json = nlohmann::ordered_json;

namespace ctl {

namespace {

// The faults of a refused file printed before a count stands for the rest.
constexpr size_t kShownFileFaults = 20;
// A parameter file of every register is a few KiB; much more is not one.
constexpr size_t kMaxStandardInputBytes = 4 * 1024 * 1024;

// The drive, as these commands reach it: the only calls into the session.
struct DriveAnswer {
    // Not the same as `result` being Ok: after a write, Mismatch and Refused count as ok too,
    // since the link carried the run through.
    bool ok = false;
    std::string why;  // one line per fault
    // Kept beside the text because DriveFailed words a missing answer differently.
    CDriveSession::Result result = CDriveSession::Result::Ok;
};

// What became of one register of a restore.
struct WriteResult {
    // The order matters: Restore's kOutcomes is indexed by these values, so a kind added or moved
    // here has to be added or moved there.
    enum class Kind { Held, NotHeld, Refused, Written, NoAnswer } kind = Kind::NoAnswer;
    // Means something for Held and NotHeld; with the other kinds nothing was read back.
    int readBack = 0;
    int code = 0;  // exception code when refused
};

// One refused register makes the whole reading not ok, though the session still read the others.
// Callers therefore use `values` after an ok answer and not otherwise.
DriveAnswer ReadRegisters(CDriveSession& session, const std::vector<int>& addresses, std::vector<int>& values)
{
    const CDriveSession::Result r = session.Read(addresses, values);
    DriveAnswer a{r == CDriveSession::Result::Ok, CDriveSession::ResultText(r), r};
    if (r == CDriveSession::Result::Refused && !session.Refusals().empty()) {
        // A line per refused register replaces the general text. DriveFailed puts the program's
        // name before the first line, so the separator brings it for the following ones: two
        // refusals print as two lines, both beginning with "ardelctl: ".
        a.why.clear();
        for (const CDriveSession::Refusal& f : session.Refusals())
            a.why += std::string(a.why.empty() ? "" : "\nardelctl: ") + "the drive refused register " +
                     std::to_string(f.address) + ": " + ExceptionName(f.code) + " (exception " +
                     std::to_string(f.code) + ")";
    }
    return a;
}

// Writes one register at a time and reads each back, `onDone` told of each
// as it is known. Not ok when the link failed on the way (the results say
// how far it came); `run.stopSignal` when a stop came between two registers.
DriveAnswer WriteRegisters(CDriveSession& session, const std::vector<std::pair<int, int>>& writes,
                           const std::function<void(size_t, const WriteResult&)>& onDone, const StopCheck& stop,
                           WriteRun& run)
{
    using Kind = CDriveSession::WriteOutcome::Kind;
    // The session's outcome is translated for each register on its way to `onDone`, so the callers
    // depend on WriteResult and not on the session's own type.
    run = WriteOneByOne(
        session, writes,
        [&](size_t i, const CDriveSession::WriteOutcome& o) {
            WriteResult w;
            w.readBack = o.readBack;
            w.code = o.code;
            // Mapped by name, not by number, so the two enums need not keep the same order.
            // Whatever is not named here counts as no answer.
            w.kind = o.kind == Kind::Held      ? WriteResult::Kind::Held
                     : o.kind == Kind::NotHeld ? WriteResult::Kind::NotHeld
                     : o.kind == Kind::Refused ? WriteResult::Kind::Refused
                     : o.kind == Kind::Written ? WriteResult::Kind::Written
                                               : WriteResult::Kind::NoAnswer;
            onDone(i, w);
        },
        stop);
    const CDriveSession::Result r = run.result;
    // A value not held or a register refused is a finding about that register, already passed to
    // `onDone`. What remains, such as a lost link, a CRC error or a closed port, makes the answer
    // not ok.
    const bool ran =
        r == CDriveSession::Result::Ok || r == CDriveSession::Result::Mismatch || r == CDriveSession::Result::Refused;
    return {ran, CDriveSession::ResultText(r), r};
}

// Returns the drive's exit status so that a caller can print and leave in one statement. The text
// for a missing answer is made from the command line, in place of the session's general one.
int DriveFailed(const CommandLine& cmd, const DriveAnswer& a, std::ostream& err)
{
    err << "ardelctl: " << (a.result == CDriveSession::Result::NoAnswer ? NoAnswerText(cmd) : a.why) << "\n";
    return kExitDrive;
}

// A file as messages name it.
std::string Shown(const std::string& file)
{
    return file == kStdioFile ? "standard input" : file;
}

// A register without a name gives an empty string, since building a std::string from a null
// pointer is undefined. PrintRegistersJson shows such a register as null instead.
std::string NameOf(int address)
{
    const char* name = RegisterNameOf(address);
    return name ? name : "";
}

// Both values are in the signed form the tables print; the drive's raw word is narrowed before it
// is stored here.
struct Difference {
    int address;
    int fileValue;
    int driveValue;
};

// The writable registers of the file whose drive value differs.
bool FindDifferences(CDriveSession& session, const CommandLine& cmd, const ParameterFile& file,
                     std::vector<Difference>& out, size_t& compared, std::ostream& err)
{
    // Prints its own message when the reading fails, so a caller that gets false just returns the
    // drive's exit status. `compared` is set before anything is read and counts the writable
    // registers, not the whole file.
    const std::vector<ParameterEntry> entries = WritableEntries(file);
    compared = entries.size();
    // With nothing writable there is nothing to ask the drive, and the answer is no differences
    // among 0 registers.
    if (entries.empty())
        return true;
    std::vector<int> addresses, values;
    for (const ParameterEntry& e : entries)
        addresses.push_back(e.address);
    const DriveAnswer a = ReadRegisters(session, addresses, values);
    if (!a.ok) {
        DriveFailed(cmd, a, err);
        return false;
    }
    // The drive's word is compared as a signed 16-bit number, so a raw 65535 equals -1 in the
    // file.
    for (size_t i = 0; i < entries.size(); ++i)
        if (static_cast<int16_t>(values[i]) != entries[i].value)
            out.push_back({entries[i].address, entries[i].value, static_cast<int16_t>(values[i])});
    return true;
}

void PrintDifferenceTable(const std::vector<Difference>& diffs, std::ostream& out)
{
    // A width set with setw holds for the next item alone, so the header and the rows repeat the
    // same 6, 42 and 8. A name of 42 characters or more would run into the value after it.
    out << std::left << std::setw(6) << "addr" << std::setw(42) << "name" << std::setw(8) << "file"
        << "drive\n";
    for (const Difference& d : diffs)
        out << std::left << std::setw(6) << d.address << std::setw(42) << NameOf(d.address) << std::setw(8)
            << d.fileValue << d.driveValue << "\n";
}

// Everything is read before the file is touched, so a reading that fails leaves an existing file
// as it was. One refused register is enough to stop the save.
int Save(CDriveSession& session, const CommandLine& cmd, std::ostream& out, std::ostream& err)
{
    ParameterFile file;
    file.set = cmd.all ? ParameterSet::All : ParameterSet::Screens;
    file.date = ParameterFileDate();
    file.program = std::string("ardelctl ") + ARDEL_VERSION;
    file.port = cmd.port;
    file.baud = cmd.baud;
    const std::vector<int> addresses = AddressesOf(file.set);
    std::vector<int> values;
    const DriveAnswer a = ReadRegisters(session, addresses, values);
    if (!a.ok)
        return DriveFailed(cmd, a, err);
    for (size_t i = 0; i < addresses.size(); ++i)
        file.registers.push_back({addresses[i], static_cast<int16_t>(values[i])});
    // The count goes to `err` because `out` must hold the parameter file and nothing else. The
    // JSON summary is not printed in this case, even if it was asked for.
    if (cmd.file == kStdioFile) {
        // The file is the output: what a script keeps, the count beside it.
        out << FormatParameterFile(file) << std::flush;
        err << "ardelctl: saved " << file.registers.size() << " registers to standard output\n";
        return 0;
    }
    std::string why;
    // PrepareCommand has asked already, but a file can appear while the drive is being read, so
    // this answer is the one that counts. It is a file fault and so gives the usage status, not
    // the drive's.
    if (!SaveParameterFile(cmd.file, file, cmd.force, why)) {
        err << "ardelctl: " << why << "\n";
        return kExitUsage;
    }
    if (cmd.json) {
        Json doc;
        doc["file"] = cmd.file;
        doc["saved"] = file.registers.size();
        out << doc.dump(2) << "\n";
        return 0;
    }
    out << "saved " << file.registers.size() << " registers to " << cmd.file << "\n";
    return 0;
}

// The exit status is the result a script can test: 0 when the compared registers agree,
// kExitDiffers when one or more differ, and kExitDrive when the drive could not be read.
int Diff(CDriveSession& session, const CommandLine& cmd, const ParameterFile& file, std::ostream& out,
         std::ostream& err)
{
    std::vector<Difference> diffs;
    size_t compared = 0;
    if (!FindDifferences(session, cmd, file, diffs, compared, err))
        return kExitDrive;
    if (cmd.json) {
        Json doc;
        doc["file"] = cmd.file;
        doc["compared"] = compared;
        Json list = Json::array();
        for (const Difference& d : diffs)
            list.push_back(
                {{"address", d.address}, {"name", NameOf(d.address)}, {"file", d.fileValue}, {"drive", d.driveValue}});
        doc["differences"] = std::move(list);
        out << doc.dump(2) << "\n";
    } else {
        if (!diffs.empty())
            PrintDifferenceTable(diffs, out);
        // The summary is kept off `out`, which then holds the table or, without differences,
        // nothing.
        err << "ardelctl: " << diffs.size() << " of " << compared << " registers differ from " << Shown(cmd.file)
            << "\n";
    }
    return diffs.empty() ? 0 : kExitDiffers;
}

// Writes just the registers whose value differs, in the order of the comparison. The ways out
// without writing come first: a failed reading, no differences, a dry run. Success means that
// every register to be written was read back with its new value.
int Restore(CDriveSession& session, const CommandLine& cmd, const ParameterFile& file, std::ostream& out,
            std::ostream& err, const StopCheck& stop)
{
    std::vector<Difference> diffs;
    size_t compared = 0;
    if (!FindDifferences(session, cmd, file, diffs, compared, err))
        return kExitDrive;
    Json list = Json::array();
    // Moves `list` into the document, so it can be called once in a run; each path that prints
    // JSON returns soon after.
    auto printJson = [&](size_t held, size_t toWrite, bool interrupted) {
        Json doc;
        doc["file"] = cmd.file;
        doc["compared"] = compared;
        doc["dryRun"] = cmd.dryRun;
        doc["writes"] = std::move(list);
        doc["total"] = toWrite;
        doc["held"] = held;
        doc["interrupted"] = interrupted;
        out << doc.dump(2) << "\n" << std::flush;
    };
    // With --json, a dry run and an empty set of differences share one form: the planned writes
    // with a null outcome, none held. For 3 differences in a dry run, total is 3 and held is 0.
    if (cmd.json && (diffs.empty() || cmd.dryRun)) {
        for (const Difference& d : diffs)
            list.push_back({{"address", d.address},
                            {"name", NameOf(d.address)},
                            {"from", d.driveValue},
                            {"to", d.fileValue},
                            {"outcome", nullptr}});
        printJson(0, diffs.size(), false);
        return 0;
    }
    if (diffs.empty()) {
        out << "nothing to restore: the drive holds the " << compared << " registers of " << cmd.file << "\n";
        return 0;
    }
    if (cmd.dryRun) {
        PrintDifferenceTable(diffs, out);
        out << diffs.size() << " of " << compared << " registers would be written (dry run: nothing written)\n";
        return 0;
    }
    // Built in the order of `diffs`, so the index given to `report` fits both lists: the old value
    // comes from one, the new value from the other.
    std::vector<std::pair<int, int>> writes;
    for (const Difference& d : diffs)
        writes.emplace_back(d.address, d.fileValue);
    // Each register's line as it is done: a run stopped by a signal, or
    // killed, has said what it wrote.
    size_t held = 0, written = 0, notTaken = 0;
    // Does two jobs: it counts the outcomes for the summary and shows the register. For JSON it
    // collects entries for a single document at the end; otherwise it prints the line straight
    // away.
    auto report = [&](size_t i, const WriteResult& w) {
        if (cmd.json) {
            // A comparison adds 1 when it holds and 0 when not. NotHeld and Refused have no
            // counter of their own; they show as the gap between `held` and the total.
            held += w.kind == WriteResult::Kind::Held;
            written += w.kind == WriteResult::Kind::Written;
            notTaken += w.kind == WriteResult::Kind::NoAnswer;
            // Indexed by WriteResult::Kind: Refused is 2 and gives "refused".
            static constexpr const char* kOutcomes[] = {"held", "not-held", "refused", "written-not-read-back",
                                                        "not-taken"};
            Json r{{"address", writes[i].first},
                   {"name", NameOf(writes[i].first)},
                   {"from", diffs[i].driveValue},
                   {"to", writes[i].second},
                   {"outcome", kOutcomes[static_cast<int>(w.kind)]}};
            // A read-back is shown just where one was made, so a reader of the JSON does not take
            // the default 0 for a value of the drive.
            if (w.kind == WriteResult::Kind::Held || w.kind == WriteResult::Kind::NotHeld)
                r["readBack"] = static_cast<int16_t>(w.readBack);
            if (w.kind == WriteResult::Kind::Refused) {
                r["exception"] = w.code;
                r["exceptionName"] = ExceptionName(w.code);
            }
            list.push_back(std::move(r));
            return;
        }
        out << writes[i].first << " " << NameOf(writes[i].first) << ": " << diffs[i].driveValue << " -> "
            << writes[i].second;
        switch (w.kind) {
        case WriteResult::Kind::Held:
            ++held;
            out << " held\n";
            break;
        case WriteResult::Kind::NotHeld:
            out << " NOT held (reads " << static_cast<int16_t>(w.readBack) << ")\n";
            break;
        case WriteResult::Kind::Refused:
            out << " refused: " << ExceptionName(w.code) << " (exception " << w.code << ")\n";
            break;
        case WriteResult::Kind::Written:
            ++written;
            out << " written, not read back\n";
            break;
        case WriteResult::Kind::NoAnswer:
            ++notTaken;
            out << " not taken: no answer\n";
            break;
        }
        out << std::flush;
    };
    WriteRun run;
    const DriveAnswer a = WriteRegisters(session, writes, report, stop, run);
    if (cmd.json) {
        // The document is printed before the exit status is chosen, so an interrupted or failed
        // restore still lists the registers it got to.
        printJson(held, writes.size(), run.stopSignal != 0);
        // A stop is looked at before a drive fault, so the status tells of the signal when both
        // apply.
        if (run.stopSignal != 0)
            return InterruptedStatus(run.stopSignal);
        if (!a.ok)
            return DriveFailed(cmd, a, err);
        if (held != writes.size())
            err << "ardelctl: restored " << held << " of " << writes.size() << " registers from " << cmd.file << "\n";
        // The link may have worked throughout and a register still be refused or not held: 9 held
        // of 10 gives the drive's exit status.
        return held == writes.size() ? 0 : kExitDrive;
    }
    if (run.stopSignal != 0) {
        out << "interrupted: restored " << run.done << " of " << writes.size() << " registers from " << cmd.file
            << "\n";
        return InterruptedStatus(run.stopSignal);
    }
    out << "restored " << held << " of " << writes.size() << " registers from " << cmd.file;
    // Added when a register's state was left open. With 3 held, 1 written and 1 not taken of 5 it
    // reads "restored 3 of 5 ... (1 written but not read back, 1 not taken)".
    if (written + notTaken > 0)
        out << " (" << written << " written but not read back, " << notTaken << " not taken)";
    out << "\n";
    if (!a.ok)
        return DriveFailed(cmd, a, err);
    return held == writes.size() ? 0 : kExitDrive;
}

// Samples per second from `samples` in `ms`, with one decimal.
std::string Rate(long long samples, long long ms)
{
    // 45 samples in 3000 ms give "15.0". A time of 0 gives "0.0" instead of dividing by it.
    // Monitor also uses this for the rate asked for: 1 sample in 40 ms is "25.0".
    std::ostringstream text;
    text << std::fixed << std::setprecision(1)
         << (ms > 0 ? 1000.0 * static_cast<double>(samples) / static_cast<double>(ms) : 0.0);
    return text.str();
}

// Each pass reads the registers of the chosen signals, makes one row of them and waits for the
// next tick on a fixed grid. Rows go to `recording` if there is one, else to `out`. A failed
// reading returns the drive's status and a failed recording the usage status; the duration, a stop
// from `wait` or a closed output end the loop normally.
int Monitor(CDriveSession& session, const CommandLine& cmd, CMonitorRecording* recording, std::ostream& out,
            std::ostream& err, const MonitorWait& wait)
{
    // The registers of every chosen signal, each once, as the monitor ticks queue them.
    std::vector<int> addresses;
    // A negative address stands for no register, as with the second one of a one-word signal. The
    // list keeps its order, so the two words of a signal stand next to each other unless one was
    // already there for another signal.
    auto need = [&](int a) {
        if (a >= 0 && std::find(addresses.begin(), addresses.end(), a) == addresses.end())
            addresses.push_back(a);
    };
    std::vector<std::string> names;
    for (MonitorSignal s : cmd.signals) {
        const SignalInfo& info = SignalAt(static_cast<int>(s));
        need(info.first);
        need(info.second);
        names.push_back(info.name);
    }
    std::string why;
    if (recording) {
        // Written before the first reading: a file that cannot take the header ends the run
        // without a sample.
        if (!recording->WriteHeader(names, why)) {
            err << "ardelctl: " << why << "\n";
            return kExitUsage;
        }
    } else {
        out << "time_ms";
        for (const std::string& name : names)
            out << "," << CsvField(name);
        out << "\n" << std::flush;
    }

    using Clock = std::chrono::steady_clock;
    // Ticks and durations use the steady clock, so setting the system time during a run does not
    // shift them. Wall-clock time is taken separately, for the recorded rows.
    const auto start = Clock::now();
    const auto period = std::chrono::milliseconds(cmd.periodMs);
    const auto duration = std::chrono::milliseconds(cmd.durationMs);
    // While the line cannot keep the period, a long run says so now and then.
    constexpr auto kBehindReport = std::chrono::seconds(10);
    auto reportedAt = start;
    long long samplesReported = 0, lostReported = 0;
    auto next = start;
    // Has a place for every register address, so SampleOf can look values up by address. Registers
    // not read for this run stay 0.
    std::array<int16_t, kRegisterCount> image{};
    std::vector<int> values;
    long long samples = 0, lost = 0, torn = 0;
    const std::string wantedRate = Rate(1, cmd.periodMs);
    // Said at the end however the run ends (duration, Ctrl-C, the reader gone, the drive).
    auto account = [&] {
        // Ticks are samples and lost ones together: 90 rows and 10 lost print as "lost 10 of 100".
        // A run without losses prints nothing here.
        if (lost > 0) {
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            err << "ardelctl: lost " << lost << " of " << samples + lost
                << " ticks (the registers were still being read; a longer --period loses none)\n";
            err << "ardelctl: achieved " << Rate(samples, ms) << " samples/s of the " << wantedRate << " a period of "
                << cmd.periodMs << " ms asks\n";
        }
        if (torn > 0)
            err << "ardelctl: left out " << torn << " sample" << (torn == 1 ? "" : "s")
                << " of two-word signals (empty cells): a repeated request fell between the two words\n";
    };
    for (;;) {
        const DriveAnswer a = ReadRegisters(session, addresses, values);
        if (!a.ok) {
            account();
            return DriveFailed(cmd, a, err);
        }
        // Taken after the reading, so a row bears the time at which its values were in hand, not
        // the time they were asked for.
        const auto at = Clock::now();
        const auto wall = std::chrono::system_clock::now();
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(at - start).count();
        // A reading that ends at or after the end of the run is dropped: with a duration of 1000
        // ms, one done at 1003 gives no row. A duration of 0 means no limit.
        if (cmd.durationMs > 0 && ms >= cmd.durationMs)
            break;
        for (size_t i = 0; i < addresses.size(); ++i)
            image[static_cast<size_t>(addresses[i])] = static_cast<int16_t>(values[i]);
        std::string cells;
        for (size_t k = 0; k < cmd.signals.size(); ++k) {
            const MonitorSignal s = cmd.signals[k];
            const SignalInfo& info = SignalAt(static_cast<int>(s));
            if (k > 0)
                cells += ",";
            // The cell stays empty but its comma is written, so later columns keep their place:
            // three signals with the middle one left out give "5,,7". `torn` counts such cells,
            // and the row still counts as a sample.
            if (info.second >= 0 && !session.ReadTogether(info.first, info.second))
                ++torn;  // its words may be of two moments: lost, as a lost tick is
            else
                cells += std::to_string(SampleOf(s, image));
        }
        ++samples;
        if (recording) {
            if (!recording->WriteRow(wall, ms, cells, why)) {
                account();
                err << "ardelctl: " << why << "\n";
                return kExitUsage;
            }
        } else {
            // Flushed row by row, so a reader at the other end of a pipe sees samples as they come
            // and a closed pipe shows in the stream's state at once.
            out << ms << "," << cells << "\n" << std::flush;
            if (!out)
                break;  // the reader went away
        }
        // The next tick on the period's grid; ticks missed while reading are lost
        // (those of the run's time only).
        next += period;
        const auto now = Clock::now();
        // With a period of 100 and a tick at 0 whose row is done at 250, `next` passes 100 and
        // 200, both lost, and stops at 300. Ticks stay on multiples of the period, so delays do
        // not add up.
        while (next <= now) {
            if (cmd.durationMs == 0 || next - start < duration)
                ++lost;
            next += period;
        }
        // The span starts afresh even if nothing was lost in it, so the figures printed belong to
        // the latest span and not to the whole run.
        if (now - reportedAt >= kBehindReport) {
            if (lost > lostReported) {
                // The span is measured, as a slow reading can stretch it past 10 s. For the
                // message it is rounded to the nearest second: 10400 ms prints as 10, 10600 as 11.
                const long long spanMs =
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - reportedAt).count();
                err << "ardelctl: falling behind: " << lost - lostReported << " ticks lost in the last "
                    << (spanMs + 500) / 1000 << " s, " << Rate(samples - samplesReported, spanMs) << " samples/s of "
                    << wantedRate << "\n";
            }
            reportedAt = now;
            samplesReported = samples;
            lostReported = lost;
        }
        // Above, `next` was moved past `now`, so this is not negative. The fraction of a
        // millisecond is cut off, so the next reading may begin slightly before its tick.
        auto waitFor = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
        if (cmd.durationMs > 0) {
            const long long left =
                cmd.durationMs - std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
            if (left <= 0)
                break;
            // The last wait is cut to the end of the run: with a period of 500 and a duration of
            // 1200, at 1010 the next tick is 490 ms away but 190 remain, so it waits 190.
            waitFor = std::min<long long>(waitFor, left);
        }
        // A true answer from `wait` ends the run. Without a `wait` the thread sleeps, and the
        // comma expression supplies the false that keeps the loop going.
        if (wait ? wait(static_cast<int>(waitFor))
                 : (std::this_thread::sleep_for(std::chrono::milliseconds(waitFor)), false))
            break;
        // Looked at again after the wait, so that no further reading is sent once the time is up.
        if (cmd.durationMs > 0 && Clock::now() - start >= duration)
            break;
    }
    account();
    // Reached when the very first reading outlasted the duration, since the other ways out of the
    // loop come after a sample was counted. The run has no row to show, so it does not end with 0.
    if (samples == 0) {
        err << "ardelctl: no sample in " << cmd.durationMs << " ms: one reading of the registers took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()
            << " ms, longer than the whole run\n";
        return kExitDrive;
    }
    return 0;
}

// The parameter file of diff - and restore -, read to the end of standard input.
bool ReadStandardInput(ParameterFile& file, std::vector<std::string>& errors)
{
    // Collects the whole input before parsing, in blocks of up to 64 KiB. Faults are added to
    // `errors` with the source named, so PrepareCommand prints them like those of a file.
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<size_t>(n));
            // Checked after each block, so endless input is given up at little more than the limit
            // instead of filling memory.
            if (text.size() > kMaxStandardInputBytes) {
                errors.push_back("standard input: more than " + std::to_string(kMaxStandardInputBytes / 1024) +
                                 " KiB, no parameter file");
                return false;
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // An interrupted read (EINTR) passes by this branch and is simply tried again; any
            // other error ends the input.
            errors.push_back(std::string("standard input: cannot be read (") + ErrnoText(errno) + ")");
            return false;
        }
    }
    std::vector<std::string> faults;
    if (ParseParameterFile(text, file, faults))
        return true;
    for (const std::string& f : faults)
        errors.push_back("standard input: " + f);
    return false;
}

}  // namespace

// Names the same four verbs that RunParameterCommand has cases for, so a verb added to one belongs
// in the other. Report is not among them, although PrepareCommand handles it.
bool IsParameterCommand(Verb verb)
{
    return verb == Verb::Save || verb == Verb::Diff || verb == Verb::Restore || verb == Verb::Monitor;
}

// Returns 0 to go on, or the exit status after printing why not. A verb that needs no file passes
// through with 0. What is loaded or opened here stays in `prepared`, which has to outlive the run.
int PrepareCommand(const CommandLine& cmd, PreparedCommand& prepared, std::ostream& err)
{
    if (cmd.verb == Verb::Report)
        return PrepareReport(cmd, prepared.report, err);
    if (cmd.verb == Verb::Monitor && !cmd.output.empty()) {
        // Owned by `prepared`: if the link check fails later, destroying it also removes a file
        // that was created and got no row.
        prepared.recording = std::make_unique<CMonitorRecording>();
        std::string why;
        if (!prepared.recording->Create(cmd.output, cmd.force, why)) {
            err << "ardelctl: " << why << "\n";
            return kExitUsage;
        }
    }
    // Asked before the drive is read, so that a long reading is not made for a file that cannot be
    // written.
    if (cmd.verb == Verb::Save && cmd.file != kStdioFile) {
        std::string why;
        if (!CanSaveParameterFile(cmd.file, cmd.force, why)) {
            // Only an existing file is what --force changes.
            const std::string existsText = ": exists already";
            // Compares the end of the reason with the text above, so "a.json: exists already" gets
            // the hint and other faults do not. The length is checked first because the
            // subtraction would wrap round for a shorter reason. The match depends on the exact
            // wording of CanSaveParameterFile.
            const bool exists = why.size() >= existsText.size() &&
                                why.compare(why.size() - existsText.size(), existsText.size(), existsText) == 0;
            err << "ardelctl: " << why << (exists ? " (--force replaces it)" : "") << "\n";
            return kExitUsage;
        }
    } else if (cmd.verb == Verb::Diff || cmd.verb == Verb::Restore) {
        std::vector<std::string> errors;
        if (cmd.file == kStdioFile && ::isatty(STDIN_FILENO) == 1) {
            // Waiting for a file to be typed in is no use to anyone.
            err << "ardelctl: " << (cmd.verb == Verb::Diff ? "diff" : "restore")
                << " -: standard input is a terminal; give the parameter file through a pipe or '<' "
                   "(ardelctl ... "
                << (cmd.verb == Verb::Diff ? "diff" : "restore") << " - < drive.json)\n";
            return kExitUsage;
        }
        const bool loaded = cmd.file == kStdioFile ? ReadStandardInput(prepared.file, errors)
                                                   : LoadParameterFile(cmd.file, prepared.file, errors);
        if (!loaded) {
            // A file with very many faults is cut to the first kShownFileFaults, so the closing
            // line that says it was not used stays in view.
            for (const std::string& e : FirstFaults(errors, kShownFileFaults))
                err << "ardelctl: " << e << "\n";
            err << "ardelctl: " << Shown(cmd.file) << " not used: nothing was sent to the drive\n";
            return kExitUsage;
        }
        // Without this, Restore would find no differences and report success, with the drive said
        // to hold the 0 registers of the file. Diff lets such a file through and compares 0
        // registers.
        if (cmd.verb == Verb::Restore && WritableEntries(prepared.file).empty()) {
            err << "ardelctl: " << Shown(cmd.file)
                << ": holds no register the screens write, so nothing to restore from\n";
            err << "ardelctl: " << Shown(cmd.file) << " not used: nothing was sent to the drive\n";
            return kExitUsage;
        }
    }
    return 0;
}

// Expects that PrepareCommand returned 0 for the same command line, since `prepared.file` is used
// as it stands. The recording is lent as a plain pointer, null when samples go to `out`. `stop`
// reaches Restore alone and `wait` Monitor alone.
int RunParameterCommand(CDriveSession& session, const CommandLine& cmd, const PreparedCommand& prepared,
                        std::ostream& out, std::ostream& err, const MonitorWait& wait, const StopCheck& stop)
{
    switch (cmd.verb) {
    case Verb::Save:
        return Save(session, cmd, out, err);
    case Verb::Diff:
        return Diff(session, cmd, prepared.file, out, err);
    case Verb::Restore:
        return Restore(session, cmd, prepared.file, out, err, stop);
    case Verb::Monitor:
        return Monitor(session, cmd, prepared.recording.get(), out, err, wait);
    default:
        err << "ardelctl: not a parameter command\n";
        return kExitUsage;
    }
}

// Expects `values` to run parallel to `addresses`, as CDriveSession::Read fills it. The key order
// is that of insertion, since Json is the ordered variant.
void PrintRegistersJson(const std::vector<int>& addresses, const std::vector<int>& values, std::ostream& out)
{
    Json list = Json::array();
    for (size_t i = 0; i < addresses.size(); ++i) {
        Json r;
        r["address"] = addresses[i];
        if (const char* name = RegisterNameOf(addresses[i]))
            r["name"] = name;
        else
            r["name"] = nullptr;
        // The link-check register has no value of its own. Read returns 0 in its place, which
        // would look like a reading, so null is printed instead.
        if (addresses[i] == kRegLinkCheck)
            r["value"] = nullptr;
        else
            r["value"] = static_cast<int16_t>(values[i]);
        list.push_back(std::move(r));
    }
    Json doc;
    doc["registers"] = std::move(list);
    out << doc.dump(2) << "\n";
}

}  // namespace ctl
