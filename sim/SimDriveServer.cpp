/*
 * Runs the serving thread that carries requests from a line to the drive and answers back. Bytes
 * pass from ReadLine through the framer to Respond, which asks the drive, applies the faults and
 * queues each answer with a due time; ReleaseDue moves due answers to the outbox and WriteOutbox
 * sends them. While the thread runs it alone uses and closes the descriptors, so HangUp asks it to
 * close the line and waits. A line must be opened before Start, because Serve looks for one only
 * when it begins.
 */
#include "sim/SimDriveServer.h"

#include <algorithm>
#include <sys/prctl.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "link/ModbusFrames.h"
#include "sim/RtuRequestFramer.h"
#include "sim/SerialLineSetup.h"

namespace {

constexpr int64_t kNsPerSec = 1'000'000'000;
constexpr int64_t kMinSilenceNs = 2'000'000;
constexpr int kBitsPerByte = 10;  // start, 8 data, stop

// Taken from the steady clock, so setting the system time moves no deadline.
int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The baud rate must be above 0. Eight bytes at 9600 baud take 80 bits, about 8.33 ms.
int64_t WireNs(size_t bytes, int baud)
{
    return static_cast<int64_t>(bytes) * kBitsPerByte * kNsPerSec / baud;
}

// An adapter's echo comes while it sends; the drive answers after its turnaround.
constexpr int64_t kEchoTurnaroundNs = 1'000'000;

}  // namespace

SimDriveServer::SimDriveServer(SimDrive& drive) : m_drive(drive), m_wake(Event::Reset::Auto) {}

SimDriveServer::~SimDriveServer()
{
    // The thread must be joined before the descriptors it uses are closed.
    Stop();
    CloseLine();
}

SimFaults& SimDriveServer::Faults()
{
    return m_faults;
}

uint64_t SimDriveServer::AnswersSent() const
{
    return m_answers.load();
}

uint64_t SimDriveServer::Wakeups() const
{
    return m_wakeups.load();
}

void SimDriveServer::SetWirePacing(int baud)
{
    m_paceBaud = std::max(0, baud);
}

void SimDriveServer::SetListenFormat(const LineFormat& format)
{
    // Stored before the flag, so a serving thread that sees the flag also sees these stop bits.
    m_listenStopBits = format.stopBits;
    m_bListenFormat = true;
}

void SimDriveServer::SetListenBaud(int baud)
{
    m_listenBaud = std::max(0, baud);
}

void SimDriveServer::SetFrameSilenceMs(int ms)
{
    m_silenceMs = std::max(0, ms);
}

int64_t SimDriveServer::SilenceNs() const
{
    // A silence set by hand replaces the computed one entirely, even below the 2 ms minimum.
    if (m_silenceMs > 0)
        return m_silenceMs * int64_t{1'000'000};
    int baud = m_paceBaud > 0 ? m_paceBaud.load() : (m_deviceBaud > 0 ? m_deviceBaud : kDefaultBaud);
    // 3.5 characters: about 3.65 ms at 9600 baud; at 19200 it would be 1.82 ms, so the minimum of
    // 2 ms applies.
    return std::max(kMinSilenceNs, WireNs(1, baud) * 7 / 2);
}

// Call it only from the serving thread or while none runs. The descriptors become -1, so a second
// call closes nothing twice.
void SimDriveServer::CloseLine()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    m_fd = m_slaveFd = -1;
    m_deviceBaud = 0;
}

std::string SimDriveServer::OpenPty()
{
    {
        std::lock_guard<std::mutex> guard(m_control);
        if (m_running)
            return "";
    }
    // The old line goes first, so a failure below leaves no line open.
    CloseLine();
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return "";
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return "";
    }
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave < 0 || ::tcgetattr(slave, &tio) != 0) {
        if (slave >= 0)
            ::close(slave);
        ::close(master);
        return "";
    }
    // Raw, so that no byte is translated and nothing is echoed by the line discipline.
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_fd = master;
    // With no slave descriptor open, reading the master fails with EIO on Linux, and ReadLine
    // would take the line for gone after a client closed it.
    m_slaveFd = slave;
    return name;
}

bool SimDriveServer::OpenDevice(const std::string& path, int baud, const LineFormat& format)
{
    {
        std::lock_guard<std::mutex> guard(m_control);
        if (m_running)
            return false;
    }
    CloseLine();
    if (!IsSupportedBaud(baud))
        return false;
    // Non-blocking, so that opening does not wait for a carrier and ReadLine can read until
    // nothing is left.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!ConfigureSerialLine(fd, baud, format)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_deviceBaud = baud;
    return true;
}

void SimDriveServer::Start()
{
    if (m_thread.Joinable())
        return;
    m_stop = false;
    {
        // Set before the thread starts, so a HangUp right after Start already leaves the closing
        // to the thread.
        std::lock_guard<std::mutex> guard(m_control);
        m_running = true;
    }
    m_thread.Start([this] { Serve(); });
}

void SimDriveServer::Stop()
{
    // Set before the wake, so the woken thread finds it. The line stays open, and a later Start
    // can serve it again.
    m_stop = true;
    m_wake.Set();
    m_thread.Join();
}

void SimDriveServer::HangUp()
{
    std::unique_lock<std::mutex> lock(m_control);
    if (!m_running) {
        CloseLine();
        return;
    }
    // The wait releases m_control, which the thread needs to take the request. If the thread is
    // just ending, the last lines of Serve answer it instead.
    m_hangUpRequested = true;
    m_wake.Set();
    m_hungUp.wait(lock, [this] { return !m_hangUpRequested; });
}

void SimDriveServer::Respond(ServeState& st, const RtuFrame& frame, int64_t now)
{
    // Ignored before the drive is asked, so a write in the request has no effect either.
    if (m_faults.silent)
        return;
    // The speed is read for each request, because the other side may change it at any time.
    if (const int listen = m_listenBaud; listen > 0 && LineSpeed(m_fd) != listen)
        return;
    if (m_bListenFormat) {
        // In another format a drive on a wire hears framing errors, not a
        // request. A pseudo-terminal keeps no parity (the kernel clears it),
        // so there only the stop bits can be told.
        LineFormat set;
        if (!LineFormatOf(m_fd, set) || set.stopBits != m_listenStopBits)
            return;
    }
    const uint8_t* req = frame.bytes.data();
    const size_t len = frame.bytes.size();
    std::vector<uint8_t> answer;
    // The address is tested first, so broadcasts and requests to others do not use up the fault.
    // The drive never sees a request refused here: nothing is written or counted.
    if (m_drive.IsAddressedToUs(req, len) && TakeOne(m_faults.exceptionNext))
        answer = m_drive.ExceptionAnswer(req[1], 2);
    else
        answer = m_drive.Handle(req, len);
    // The drive has already carried out the request, so a dropped answer to a write leaves the
    // register changed. Requests without an answer do not use up the fault.
    if (answer.empty() || TakeOne(m_faults.dropNext))
        return;
    // One flipped bit in the last CRC byte is enough for the receiver to reject the frame.
    if (TakeOne(m_faults.corruptNext))
        answer.back() ^= 0x01;
    // Measured before the stray bytes go in, so they do not shift the pacing.
    const size_t onWire = len + answer.size();
    const auto stray = static_cast<uint8_t>(m_faults.strayByte.load());
    if (TakeOne(m_faults.strayNext))
        answer.insert(answer.begin(), stray);
    if (TakeOne(m_faults.strayAfterNext))
        answer.push_back(stray);
    int64_t due = now;
    // Counted from the start of the request: 8 bytes asked and 7 answered at 9600 baud are due
    // 15.625 ms after it.
    if (int baud = m_paceBaud; baud > 0)
        due = std::max(due, frame.startNs + WireNs(onWire, baud));
    const int delayAt = m_faults.delayAddress;
    // A negative address delays every answer. Otherwise only the low address byte is compared and
    // the high one must be 0, so it selects registers up to 255.
    const bool delayed = delayAt < 0 || (len >= 4 && req[3] == delayAt && req[2] == 0);
    // Delays queue up: with 20 ms, two requests arriving together are answered after 20 and 40 ms.
    if (int delay = m_faults.delayMs; delay > 0 && delayed) {
        // A drive busy with the requests before this one starts on it when
        // it has answered them.
        due = std::max(due, std::max(now, st.busyUntilNs) + delay * int64_t{1'000'000});
    }
    if (m_faults.echo)
        due = std::max(due, now + kEchoTurnaroundNs);  // the echo goes first, on its own
    due = std::max(due, st.busyUntilNs);               // answers never overtake
    st.busyUntilNs = due;
    const std::vector<uint8_t> first = answer;
    Schedule(st, std::move(answer), due);
    // Copies leave busyUntilNs alone, so they do not hold back the next real answer, which may go
    // out before them.
    if (const int again = m_faults.duplicateMs; again >= 0)
        Schedule(st, first, due + again * int64_t{1'000'000});
    if (const int second = m_faults.secondDriveMs; second >= 0) {
        std::vector<uint8_t> other = first;
        bool changed = false;
        // Seven bytes with function 3 are the answer to a one-word read, with the word in bytes 3
        // and 4: 0x1234 becomes 0x4891.
        if (other.size() == 7 && other[1] == 3) {
            // The other drive holds other values: its word differs in every bit pattern that matters.
            other[3] ^= 0x5A;
            other[4] ^= 0xA5;
            changed = true;
        }
        if (const int from = m_faults.secondDriveAddress; from > 0 && other.size() >= 4) {
            other[0] = static_cast<uint8_t>(from);
            changed = true;
        }
        // A changed copy needs a new CRC to pass as a real answer; an unchanged one is sent just
        // as the first was.
        if (changed) {
            const uint16_t crc = CalcCrc16(other.data(), static_cast<uint16_t>(other.size() - 2));
            other[other.size() - 2] = static_cast<uint8_t>(crc & 0xFF);
            other[other.size() - 1] = static_cast<uint8_t>(crc >> 8);
        }
        Schedule(st, std::move(other), due + second * int64_t{1'000'000});
    }
}

// Keeps the queue sorted by due time, since ReleaseDue and WaitForWork look only at its front.
void SimDriveServer::Schedule(ServeState& st, std::vector<uint8_t> bytes, int64_t due)
{
    // After every answer due at the same time or earlier: equal times keep their order.
    auto at = std::upper_bound(st.pending.begin(), st.pending.end(), due,
                               [](int64_t d, const PendingAnswer& p) { return d < p.dueNs; });
    st.pending.insert(at, {std::move(bytes), due});
}

bool SimDriveServer::TakeHangUpRequest(ServeState& st)
{
    std::lock_guard<std::mutex> guard(m_control);
    if (!m_hangUpRequested)
        return false;
    // Only the line ends here, not the thread, which sleeps on without one. Serving a new line
    // takes Stop, an open and Start.
    CloseLine();
    st.lineUp = false;
    st.pending.clear();
    st.outbox.clear();
    // Ends a half-received request; frames returned here are ignored, as nobody is left to answer.
    st.framer.EndOfSilence();
    m_hangUpRequested = false;
    m_hungUp.notify_all();
    return true;
}

void SimDriveServer::ReleaseDue(ServeState& st, int64_t now)
{
    // Silence is what ends an unfinished frame. This comes before the release below, so an answer
    // due at once still goes out in this turn.
    if (st.framer.HasPartial() && now >= st.framer.SilenceDeadline())
        for (const RtuFrame& f : st.framer.EndOfSilence())
            Respond(st, f, now);
    while (!st.pending.empty() && st.pending.front().dueNs <= now) {
        st.outbox.insert(st.outbox.end(), st.pending.front().bytes.begin(), st.pending.front().bytes.end());
        st.pending.pop_front();
        // Counts answers handed to the outbox, not yet written to the line.
        ++m_answers;
    }
}

void SimDriveServer::WriteOutbox(ServeState& st)
{
    if (st.lineUp && !st.outbox.empty()) {
        // A write may take only part of the bytes; the rest stays in front, and WaitForWork
        // watches for room to send it.
        const ssize_t n = ::write(m_fd, st.outbox.data(), st.outbox.size());
        if (n > 0)
            st.outbox.erase(st.outbox.begin(), st.outbox.begin() + n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            st.lineUp = false;
    }
    if (!st.lineUp)
        st.outbox.clear();
}

int SimDriveServer::WaitForWork(ServeState& st, int64_t now, short& lineEvents)
{
    // -1 means no deadline: the timeout stays null and the thread sleeps until the line or m_wake
    // has something.
    int64_t wakeAt = -1;
    if (!st.pending.empty())
        wakeAt = st.pending.front().dueNs;
    if (st.framer.HasPartial())
        wakeAt = wakeAt < 0 ? st.framer.SilenceDeadline() : std::min(wakeAt, st.framer.SilenceDeadline());
    timespec ts{};
    timespec* timeout = nullptr;
    if (wakeAt >= 0) {
        // A deadline already passed gives 0, so the poll returns at once instead of getting a
        // negative time.
        const int64_t left = std::max<int64_t>(0, wakeAt - now);
        ts.tv_sec = left / kNsPerSec;
        ts.tv_nsec = left % kNsPerSec;
        timeout = &ts;
    }
    // poll skips a negative descriptor, so a lost line cannot keep waking the thread.
    pollfd fds[2] = {{m_wake.Fd(), POLLIN, 0}, {st.lineUp ? m_fd : -1, POLLIN, 0}};
    // Asked for only with bytes to send: a line is nearly always writable, and the wait would
    // otherwise return at once every time.
    if (!st.outbox.empty())
        fds[1].events |= POLLOUT;
    const int r = ::ppoll(fds, 2, timeout, nullptr);
    ++m_wakeups;
    if (r >= 0 && fds[0].revents)
        m_wake.TryClaim();
    lineEvents = st.lineUp ? fds[1].revents : 0;
    return r;
}

void SimDriveServer::ReadLine(ServeState& st)
{
    uint8_t buf[512];
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            const int64_t at = NowNs();
            // Written before the framer gets the bytes, so the echo goes ahead of any answer they
            // lead to.
            if (m_faults.echo) {
                // A local echo: back at once, as the adapter hears itself.
                st.outbox.insert(st.outbox.end(), buf, buf + n);
                WriteOutbox(st);
            }
            // Set anew for each block, because the pacing and the silence may change while
            // serving.
            st.framer.SetSilenceNs(SilenceNs());
            for (const RtuFrame& f : st.framer.Feed(buf, static_cast<size_t>(n), at))
                Respond(st, f, at);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            st.lineUp = false;  // the device went away: stop watching it
        return;
    }
}

void SimDriveServer::Serve()
{
    // Paced answers are timed to the microsecond; the default 50 us timer
    // slack would add itself to every exchange.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    ServeState st;
    st.lineUp = m_fd >= 0;

    while (!m_stop) {
        // First in each turn, before anything else uses the descriptor.
        TakeHangUpRequest(st);
        const int64_t now = NowNs();
        ReleaseDue(st, now);
        WriteOutbox(st);

        short lineEvents = 0;
        if (WaitForWork(st, now, lineEvents) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Input goes before a hang-up reported with it, so the last bytes are still read; ReadLine
        // notices the end itself.
        if (lineEvents & POLLIN)
            ReadLine(st);
        else if (lineEvents & (POLLHUP | POLLERR | POLLNVAL))
            st.lineUp = false;
    }

    std::lock_guard<std::mutex> guard(m_control);
    m_running = false;
    // A hang-up asked for after the last turn is carried out here, or HangUp would wait forever.
    if (m_hangUpRequested) {
        CloseLine();
        m_hangUpRequested = false;
        m_hungUp.notify_all();
    }
}
