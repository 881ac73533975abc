/*
 * Reads a CSV recording of monitor signals: LoadRecordedRun brings the file into memory under a
 * size limit, and ParseRecordedRun turns the text into samples. The header is settled first,
 * giving each signal column the time column that stamps its samples; the data rows are then read
 * by that table. Faults are collected with their line numbers so that several can be reported
 * together, but a single one makes the result false. A run also needs samples of both signals of
 * some step pair.
 */
#include "report/RecordedRun.h"

#include "monitor/StepPairs.h"
#include "platform/core/ErrnoText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The faults gathered before the reading stops: enough to see what is wrong.
constexpr size_t kMaxFaults = 21;

// One line of RFC 4180 CSV into its fields; `pos` moves past the line's end.
// False for a quote left open at the end of the text.
bool NextRow(const std::string& text, size_t& pos, std::vector<std::string>& fields, size_t& line)
{
    // A row has at least one field, so a blank line comes out as one empty field, which the caller
    // tests for.
    fields.assign(1, std::string());
    bool quoted = false;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "a ""b""" reads as a "b".
            if (c == '"' && pos < text.size() && text[pos] == '"') {
                fields.back() += '"';
                ++pos;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Counts only line ends inside quotes; the one that ends the row is left to the
                // caller.
                line += c == '\n';
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            return true;
        } else if (c != '\r' || pos >= text.size() || text[pos] != '\n') {
            // A CR directly before LF is dropped as part of the line end; a CR elsewhere is kept
            // as text.
            fields.back() += c;
        }
    }
    // The end of the text closes the last row as a line end would, unless a quote is still open.
    return !quoted;
}

bool ParseNumber(const std::string& cell, double& out)
{
    // strtod would skip leading blanks, so " 5" has to be refused here.
    if (cell.empty() || std::isspace(static_cast<unsigned char>(cell[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(cell.c_str(), &end);
    // The whole cell must be used up, which refuses "12ms". The errno test catches overflow such
    // as 1e999, and isfinite catches the "nan" and "inf" that strtod accepts.
    return errno == 0 && *end == '\0' && std::isfinite(out);
}

// "CN2 Real Vel" -> 2 and "Real Vel"; 0 without a channel.
int SplitChannel(const std::string& name, std::string& rest)
{
    // One digit from 1 to 9, which keeps the channel a valid index into channelTime. "CN12 Real
    // Vel" does not match and comes back whole, with channel 0.
    if (name.size() > 4 && name.compare(0, 2, "CN") == 0 && name[2] >= '1' && name[2] <= '9' && name[3] == ' ') {
        rest = name.substr(4);
        return name[2] - '0';
    }
    rest = name;
    return 0;
}

// The match is exact, case included. None means not found, so its own catalogue entry is skipped.
MonitorSignal SignalNamed(const std::string& name)
{
    for (const SignalInfo& s : kSignals)
        if (s.signal != MonitorSignal::None && name == s.name)
            return s.signal;
    return MonitorSignal::None;
}

// What the header settles about one column. A column left Ignored has its cells skipped unread.
struct Column {
    enum class Kind { WallTime, Time, Signal, Ignored } kind = Kind::Ignored;
    int channel = 0;
    size_t timeColumn = 0;   // a signal's
    size_t signalIndex = 0;  // into RecordedRun::signals
};

std::string LineText(size_t line)
{
    return "line " + std::to_string(line) + ": ";
}

// Columns alone are not enough: both signals of one pair must have samples, though not necessarily
// at the same times.
bool HasPair(const RecordedRun& run)
{
    for (const StepPair& p : kStepPairs) {
        const RecordedSignal* c = run.Find(p.command);
        const RecordedSignal* a = run.Find(p.actual);
        if (c && a && !c->samples.empty() && !a->samples.empty())
            return true;
    }
    return false;
}

std::string PairNames()
{
    std::string names;
    // The first pair is tested before the last, so a lone pair gets no " or ". Three would read:
    // first, second or third.
    for (size_t i = 0; i < kStepPairs.size(); ++i)
        names += std::string(i == 0                       ? ""
                             : i + 1 == kStepPairs.size() ? " or "
                                                          : ", ") +
                 "\"" + SignalAt(static_cast<int>(kStepPairs[i].command)).name + "\" with \"" +
                 SignalAt(static_cast<int>(kStepPairs[i].actual)).name + "\"";
    return names;
}

}  // namespace

// The pointer refers into signals and goes stale when that vector grows.
const RecordedSignal* RecordedRun::Find(MonitorSignal signal) const
{
    for (const RecordedSignal& s : signals)
        if (s.signal == signal)
            return &s;
    return nullptr;
}

bool ParseRecordedRun(const std::string& text, RecordedRun& out, std::vector<std::string>& errors)
{
    out = RecordedRun{};
    // The caller's list may already hold messages; only those added from here on count as faults
    // of this text.
    const size_t faultsBefore = errors.size();
    auto fault = [&](const std::string& f) {
        errors.push_back(f);
        // True tells the caller that the limit is reached and reading should stop.
        return errors.size() - faultsBefore >= kMaxFaults;
    };
    // ParseNumber takes a NUL as the end of the cell, so a number followed by a NUL and more text
    // would pass.
    if (text.find('\0') != std::string::npos) {
        errors.push_back("a NUL byte at offset " + std::to_string(text.find('\0')) + ": not a CSV file");
        return false;
    }
    size_t pos = 0, line = 1;
    std::vector<std::string> header;
    if (text.empty() || !NextRow(text, pos, header, line)) {
        errors.push_back(text.empty() ? "empty: no header" : "line 1: a quote is left open");
        return false;
    }

    std::vector<Column> columns(header.size());
    // Ten slots let channels 1 to 9 index directly; slot 0 stays unused.
    std::vector<int> channelTime(10, -1);  // index of "CNn time_ms", by n
    int commonTime = -1;
    for (size_t i = 0; i < header.size(); ++i) {
        std::string name;
        const int channel = SplitChannel(header[i], name);
        if (channel == 0 && name == "time") {
            columns[i].kind = Column::Kind::WallTime;
        } else if (name == "time_ms") {
            columns[i].kind = Column::Kind::Time;
            (channel == 0 ? commonTime : channelTime[static_cast<size_t>(channel)]) = static_cast<int>(i);
        } else if (const MonitorSignal s = SignalNamed(name); s != MonitorSignal::None) {
            columns[i].channel = channel;
            if (out.Find(s))
                continue;  // a second channel of the same signal: the first one's samples stand
            columns[i].kind = Column::Kind::Signal;
            columns[i].signalIndex = out.signals.size();
            out.signals.push_back({s, {}});
        } else if (fault("line 1, column " + std::to_string(i + 1) + ": \"" + header[i] +
                         "\" is neither a time column nor a monitor signal")) {
            return false;
        }
    }
    // A second pass, because a time column may stand to the right of its signal. "CN2 Real Vel"
    // takes "CN2 time_ms" if there is one, else the plain "time_ms".
    for (size_t i = 0; i < columns.size(); ++i) {
        Column& c = columns[i];
        if (c.kind != Column::Kind::Signal)
            continue;
        const int time = c.channel > 0 && channelTime[static_cast<size_t>(c.channel)] >= 0
                             ? channelTime[static_cast<size_t>(c.channel)]
                             : commonTime;
        if (time < 0) {
            errors.push_back("line 1: no time_ms column for \"" + header[i] + "\"");
            return false;
        }
        c.timeColumn = static_cast<size_t>(time);
    }
    // Header faults end the reading here, before rows are judged by an incomplete table.
    if (errors.size() > faultsBefore)
        return false;
    if (out.signals.empty()) {
        errors.push_back("line 1: no monitor signal among the columns");
        return false;
    }

    // Minus infinity lets the first time be any number, negative ones included.
    std::vector<double> lastTime(header.size(), -INFINITY);
    std::vector<std::string> fields;
    while (pos < text.size()) {
        const size_t rowLine = ++line;
        if (!NextRow(text, pos, fields, line)) {
            fault(LineText(rowLine) + "a quote is left open");
            break;
        }
        if (fields.size() == 1 && fields[0].empty())
            continue;  // a blank line (the last line's end, as a rule)
        if (fields.size() != header.size()) {
            if (fault(LineText(rowLine) + std::to_string(fields.size()) + " fields; the header has " +
                      std::to_string(header.size())))
                return false;
            continue;
        }
        ++out.rows;
        // NAN marks a time column without a time in this row.
        std::vector<double> times(header.size(), NAN);
        bool rowFaulty = false;
        // All times of the row are read before its values, since a signal may stand left of its
        // time column. The first fault ends the row, so a row adds one message at most.
        for (size_t i = 0; i < fields.size() && !rowFaulty; ++i) {
            if (columns[i].kind != Column::Kind::Time || fields[i].empty())
                continue;
            double t = 0;
            if (!ParseNumber(fields[i], t)) {
                fault(LineText(rowLine) + header[i] + " \"" + fields[i] + "\" is not a number");
                // Equal times pass; only a smaller one is a fault. lastTime keeps the last good
                // time, so after 100 both 90 and a following 95 are reported.
                rowFaulty = true;
            } else if (t < lastTime[i]) {
                fault(LineText(rowLine) + header[i] + " goes back in time");
                rowFaulty = true;
            } else {
                lastTime[i] = times[i] = t;
            }
        }
        for (size_t i = 0; i < fields.size() && !rowFaulty; ++i) {
            // An empty cell means no sample of this signal in this row, so signals may have
            // different numbers of samples.
            if (columns[i].kind != Column::Kind::Signal || fields[i].empty())
                continue;
            double v = 0;
            if (!ParseNumber(fields[i], v)) {
                fault(LineText(rowLine) + header[i] + " \"" + fields[i] + "\" is not a number");
                // A value whose time cell is empty is still checked as a number, but gives no
                // sample.
                rowFaulty = true;
            } else if (!std::isnan(times[columns[i].timeColumn])) {
                out.signals[columns[i].signalIndex].samples.push_back({times[columns[i].timeColumn], v});
            }
        }
        // The calls above ignore what fault() returns, so the limit is tested once per row here.
        if (errors.size() - faultsBefore >= kMaxFaults)
            return false;
    }
    if (errors.size() > faultsBefore)
        return false;
    if (!HasPair(out)) {
        errors.push_back("no samples of a command beside its actual signal (" + PairNames() +
                         "), so no step to measure");
        return false;
    }
    return true;
}

bool LoadRecordedRun(const std::string& path, RecordedRun& out, std::vector<std::string>& errors)
{
    out = RecordedRun{};
    auto refuse = [&](const std::string& why) {
        errors.push_back(path + ": " + why);
        return false;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return refuse(std::string("cannot be read (") + ErrnoText(errno) + ")");
    // Only a regular file has a size that the next test can rely on.
    if (!S_ISREG(st.st_mode))
        return refuse("not a regular file");
    if (static_cast<unsigned long long>(st.st_size) > kMaxRecordedRunBytes)
        return refuse("larger than " + std::to_string(kMaxRecordedRunBytes / (1024 * 1024)) +
                      " MiB: no recording of a monitor run");
    // O_NONBLOCK keeps open() from waiting for a writer should the path have become a FIFO since
    // stat; O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return refuse(std::string("cannot be read (") + ErrnoText(errno) + ")");
    std::string text;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal interrupted the read before any data came; it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first, because close() may overwrite errno.
            const int error = errno;
            ::close(fd);
            return refuse(std::string("cannot be read (") + ErrnoText(error) + ")");
        }
        if (n == 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
        // The file can grow after stat, so the limit is applied again to the bytes really read;
        // text exceeds it by less than one chunk plus a byte.
        if (text.size() > kMaxRecordedRunBytes) {
            ::close(fd);
            return refuse("grew beyond " + std::to_string(kMaxRecordedRunBytes / (1024 * 1024)) +
                          " MiB while it was read");
        }
    }
    ::close(fd);
    // Gathered apart from the caller's list so that each message can be given the path in front.
    std::vector<std::string> found;
    if (ParseRecordedRun(text, out, found))
        return true;
    for (const std::string& f : found)
        errors.push_back(path + ": " + f);
    return false;
}
