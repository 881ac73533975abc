#include "link/SerialPort.h"

#include "link/KitCalls.h"
#include "link/LinkAffinity.h"
#include "link/LinkTexts.h"
#include "link/LinkTrace.h"
#include "link/SerialLineSettings.h"
#include "platform/core/NamedEvents.h"
#include "platform/core/WaitSet.h"
#include "platform/core/ErrnoText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr const char* kRxCharSuffix = "EV_RXCHAR";

// Opens the device so that no other program (and no other open here) can share it.
int OpenExclusive(const std::string& name, int& error)
{
    int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        error = errno;  // not a terminal device
        ::close(fd);
        return -1;
    }
    // TIOCEXCL does not hold back a privileged opener; the lock does.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = (errno == EWOULDBLOCK) ? EBUSY : errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// The far end of a pseudo-terminal has no wire: its bytes come at once.
bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned int majorNumber = major(st.st_rdev);
    return majorNumber >= 136 && majorNumber <= 143;  // the Unix 98 pseudo-terminal slaves
}

}  // namespace

CSerialPort::CSerialPort()
{
    m_pEvStop = KitCalls::NewEvent(m_nEventErrno);
    m_pEvWrite = KitCalls::NewEvent(m_nEventErrno);
}

CSerialPort::~CSerialPort()
{
    StopMonitoring();
    JoinMonitoring();
    CloseDevice();
}

void CSerialPort::CloseDevice()
{
    std::lock_guard<std::mutex> writing(m_writeLock);
    int fd = m_hComm.exchange(-1);
    if (fd < 0)
        return;
    // The next program to open the port expects to find it shareable again.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

void CSerialPort::SetHangUpHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> guard(m_hangUpLock);
    m_onHangUp = std::move(handler);
}

void CSerialPort::SetDrainHandler(DrainHandler handler)
{
    std::lock_guard<std::mutex> guard(m_drainLock);
    m_onDrain = std::move(handler);
}

int CSerialPort::AnnounceDrain()
{
    std::lock_guard<std::mutex> guard(m_drainLock);
    if (m_onDrain)
        return std::clamp(m_onDrain(), 0, kMostRestPauseUs);
    m_pEvRxChar->Set();
    return 0;
}

void CSerialPort::DiscardReceived()
{
    CriticalSection::Guard guard(m_csRx);
    m_nRxCount = 0;
    if (const int fd = m_hComm.load(); fd >= 0)
        SerialLine::DiscardInput(fd);
    // The bytes the sends were counted against are gone: what comes now came
    // after the latest send.
    ForgetPendingTags();
}

void CSerialPort::ForgetPendingTags()
{
    if (!m_pendingTags.empty())
        m_nReadTag = m_pendingTags.back().serial;
    m_pendingTags.clear();
}

bool CSerialPort::OpenPort(const std::string& name)
{
    m_strPortName = name;
    StopMonitoring();
    JoinMonitoring();
    CloseDevice();

    int error = 0;
    int fd = OpenExclusive(name, error);
    if (fd < 0) {
        m_nOpenErrno = error;
        ReportError(PortReport::kCreateFile, error);
        return false;
    }
    m_nOpenErrno = 0;
    m_bHungUp.store(false);
    m_bWire.store(!IsPseudoTerminal(fd));
    m_hComm.store(fd);
    {
        CriticalSection::Guard guard(m_csRx);
        ForgetPendingTags();
    }

    m_pEvRxChar.reset();
    bool existed = false;
    try {
        m_pEvRxChar = NamedEvents::Create(m_strPortName + kRxCharSuffix, Event::Reset::Auto, existed);
    } catch (const KitError& e) {
        // Nothing could announce what the device receives: the open fails.
        m_nOpenErrno = e.Code();
        ReportError(PortReport::kRxCharExists, e.Code());
        CloseDevice();
        return false;
    }
    if (existed)
        ReportError(PortReport::kRxCharExists);
    return true;
}

bool CSerialPort::ConfigurePort(int baud, int parity, int byteSize, int stopBits, int lineMode)
{
    const int fd = m_hComm.load();
    if (fd < 0)
        return false;
    SerialLine::Result framing = SerialLine::ApplyFraming(fd, baud, parity, byteSize, stopBits);
    if (framing == SerialLine::Result::ReadFailed)
        return false;
    if (framing == SerialLine::Result::Refused)
        ReportError(PortReport::kSetCommState, errno);
    SerialLine::ApplyModemLines(fd, lineMode);
    SerialLine::RequestLowLatency(fd);
    if (!SerialLine::ApplyImmediateReads(fd)) {
        ReportError(PortReport::kSetCommTimeouts, errno);
        return false;
    }
    return true;
}

bool CSerialPort::StartMonitoring()
{
    const int fd = m_hComm.load();
    if (m_readWriteThread.Joinable() || fd < 0)
        return false;
    if (!m_pEvStop || !m_pEvWrite) {
        m_nStartErrno = m_nEventErrno;
        ReportError(PortReport::kThreadStart, m_nStartErrno);
        return false;
    }
    // Bytes that arrived before monitoring are stale; discarded here rather
    // than on the thread, so that nothing sent after this call is lost.
    SerialLine::DiscardInput(fd);
    m_pEvStop->ResetEvent();  // a stop asked of an earlier thread is not for this one
    m_bStopped.store(0);
    int error = 0;
    if (!KitCalls::StartThread(
            m_readWriteThread, [this, fd] { ReadWriteLoop(fd); }, error)) {
        m_bStopped.store(1);
        m_nStartErrno = error;
        ReportError(PortReport::kThreadStart, error);
        return false;
    }
    m_nStartErrno = 0;
    return true;
}

void CSerialPort::StopMonitoring()
{
    if (m_bStopped.exchange(1) == 1)
        return;
    m_pEvStop->Set();  // the thread ran, so its events exist
}

void CSerialPort::JoinMonitoring()
{
    m_readWriteThread.Join();
}

void CSerialPort::ReadWriteLoop(int fd)
{
    Thread::NameCurrent("ardel-port");
    LinkAffinity::JoinLinkCpu();
    WaitSet waits;
    const int stopIndex = waits.Add(*m_pEvStop);
    const int deviceIndex = waits.AddFd(fd, POLLIN);
    const int writeIndex = waits.Add(*m_pEvWrite);
    bool hungUp = false;

    // While the rest of a frame is on its way, only a stop is looked at.
    WaitSet pause;
    pause.Add(*m_pEvStop);

    while (m_bStopped.load() == 0) {
        const int ready = waits.WaitAny(-1);
        if (ready == stopIndex)
            continue;
        if (ready == deviceIndex) {
            int restUs = 0;
            const bool open = ReceiveChars(fd, waits.Revents(deviceIndex), restUs);
            if (open && restUs > 0)
                pause.WaitAnyFor(std::chrono::microseconds(restUs));
            if (!open) {
                // Nothing will come from this device again; keep serving stop and write.
                hungUp = true;
                waits.Disable(deviceIndex);
                m_bHungUp.store(true);
                std::function<void()> onHangUp;
                {
                    std::lock_guard<std::mutex> guard(m_hangUpLock);
                    onHangUp = m_onHangUp;
                }
                if (onHangUp)
                    onHangUp();
            }
            continue;
        }
        if (ready == writeIndex) {
            TransmitChars(fd, hungUp);
            continue;
        }
        if (ready == WaitSet::kTimeout) {
            ReportError(PortReport::kWaitTimeout);
        } else {
            ReportError(PortReport::kWaitFailed, errno);
            m_pEvStop->Wait(100);  // a failing poll() must not turn into a spin
        }
    }
    CloseDevice();
}

bool CSerialPort::ReceiveChars(int fd, short revents, int& restUs)
{
    restUs = 0;
    bool gotBytes = false;
    bool hungUp = false;
    bool readError = false;
    int readErrno = 0;
    {
        CriticalSection::Guard guard(m_csRx);
        uint8_t overflow[256];
        for (;;) {
            const size_t room = kRxBufferSize - static_cast<size_t>(m_nRxCount);
            // Bytes beyond the buffer's capacity are read and dropped.
            uint8_t* dest = room ? m_rxBuf + m_nRxCount : overflow;
            const size_t asked = room ? room : sizeof overflow;
            const ssize_t n = ::read(fd, dest, asked);
            if (n > 0) {
                if (room) {
                    TagRead(m_rxTag + m_nRxCount, static_cast<size_t>(n));
                    m_nRxCount += static_cast<int>(n);
                } else {
                    TagRead(nullptr, static_cast<size_t>(n));
                }
                gotBytes = true;
                if (static_cast<size_t>(n) < asked)
                    break;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || errno == EAGAIN) {
                // Nothing left; on a hung-up line that is all there will ever be.
                hungUp = (revents & (POLLHUP | POLLERR)) != 0;
                break;
            }
            readError = true;  // EIO: the far end is gone
            readErrno = errno;
            hungUp = true;
            break;
        }
    }
    if (readError || hungUp)
        ReportError(PortReport::kReadFile, readErrno);
    if (gotBytes)
        LinkTrace::At(LinkTrace::Point::BytesIn);
    if (gotBytes || !hungUp)
        restUs = AnnounceDrain();
    return !hungUp;
}

bool CSerialPort::WriteSome(int fd, const uint8_t* data, size_t length, size_t& written)
{
    while (written < length) {
        const ssize_t n = ::write(fd, data + written, length - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        if (n < 0 && errno == EIO)
            ReportError(PortReport::kWriteFile, EIO);
        return false;
    }
    return true;
}

bool CSerialPort::TransmitChars(int fd, bool hungUp)
{
    std::lock_guard<std::mutex> writing(m_writeLock);
    std::vector<uint8_t> frame;
    {
        // Taken, not copied: a frame is written once.
        std::lock_guard<std::mutex> guard(m_txLock);
        frame.swap(m_txFrame);
    }
    if (frame.empty())
        return true;
    if (hungUp) {
        ReportError(PortReport::kWriteFile);
        return false;
    }

    WaitSet waits;
    const int stopIndex = waits.Add(*m_pEvStop);
    const int deviceIndex = waits.AddFd(fd, POLLOUT);
    size_t written = 0;
    for (;;) {
        if (!WriteSome(fd, frame.data(), frame.size(), written))
            return false;
        if (written == frame.size())
            break;
        const int ready = waits.WaitAny(-1);
        if (ready == stopIndex)
            return false;  // m_bStopped is already 1: the loop ends
        if (ready == deviceIndex) {
            const short revents = waits.Revents(deviceIndex);
            if ((revents & (POLLHUP | POLLERR)) && !(revents & POLLOUT)) {
                ReportError(PortReport::kWriteFile);
                return false;
            }
            continue;
        }
        ReportError(ready == WaitSet::kTimeout ? PortReport::kWriteTimeout : PortReport::kWriteDefault);
        return false;
    }
    LinkTrace::At(LinkTrace::Point::Written);
    return true;
}

bool CSerialPort::TransmitNow(const uint8_t* data, int length)
{
    if (!data || length <= 0)
        return false;
    // The thread is writing (a frame the device did not take at once): this
    // one goes the thread's way, after it.
    std::unique_lock<std::mutex> writing(m_writeLock, std::try_to_lock);
    if (!writing.owns_lock())
        return false;
    const int fd = m_hComm.load();
    if (fd < 0 || m_bStopped.load() != 0 || m_bHungUp.load())
        return false;
    {
        std::lock_guard<std::mutex> guard(m_txLock);
        if (!m_txFrame.empty())
            return false;  // a frame handed to the thread is still unwritten
    }
    const size_t total = static_cast<size_t>(length);
    size_t written = 0;
    if (!WriteSome(fd, data, total, written))
        return true;  // failed as the thread's write would have: dropped
    if (written == total) {
        LinkTrace::At(LinkTrace::Point::Written);
        return true;
    }
    {
        std::lock_guard<std::mutex> guard(m_txLock);
        // Ahead of anything queued meanwhile: the rest of this frame goes out next.
        m_txFrame.insert(m_txFrame.begin(), data + written, data + total);
    }
    m_pEvWrite->Set();
    return true;
}

void CSerialPort::QueueTransmit(const uint8_t* data, int length)
{
    {
        // Behind whatever the thread has not written yet: a frame handed over
        // before the previous one went out whole must not cut it short.
        // A device that takes nothing (its thread stuck in a write) must not make this grow without end.
        std::lock_guard<std::mutex> guard(m_txLock);
        if (data && length > 0 && m_txFrame.size() + static_cast<size_t>(length) <= kMaxQueuedTx)
            m_txFrame.insert(m_txFrame.end(), data, data + length);
    }
    if (m_pEvWrite)
        m_pEvWrite->Set();
}

int CSerialPort::TakeReceived(uint8_t* dest, uint32_t* tags)
{
    CriticalSection::Guard guard(m_csRx);
    const int n = m_nRxCount;
    if (n > 0) {
        LinkTrace::At(LinkTrace::Point::Taken);
        std::memcpy(dest, m_rxBuf, static_cast<size_t>(n));
        if (tags)
            std::memcpy(tags, m_rxTag, static_cast<size_t>(n) * sizeof(uint32_t));
    }
    m_nRxCount = 0;
    return n;
}

void CSerialPort::NoteSend(uint32_t serial)
{
    CriticalSection::Guard guard(m_csRx);
    // What the system holds unread now came before this send, however late
    // the thread gets to read it: those bytes keep the earlier tag.
    int unread = 0;
    const int fd = m_hComm.load();
    if (fd < 0 || ::ioctl(fd, TIOCINQ, &unread) != 0 || unread < 0)
        unread = 0;
    m_pendingTags.push_back({m_nBytesRead + static_cast<uint64_t>(unread), serial});
    while (m_pendingTags.size() > 64)
        m_pendingTags.pop_front();  // the thread has stopped reading; the newest count
}

void CSerialPort::TagRead(uint32_t* tags, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        while (!m_pendingTags.empty() && m_pendingTags.front().byte <= m_nBytesRead) {
            m_nReadTag = m_pendingTags.front().serial;
            m_pendingTags.pop_front();
        }
        if (tags)
            tags[i] = m_nReadTag;
        ++m_nBytesRead;
    }
}

void CSerialPort::ReportError(const std::string& text, int error)
{
    std::lock_guard<std::mutex> guard(m_reportLock);
    m_reports.push_back({text, error});
    while (m_reports.size() > kMaxReports)
        m_reports.pop_front();
}

std::vector<std::string> CSerialPort::Reports() const
{
    std::lock_guard<std::mutex> guard(m_reportLock);
    std::vector<std::string> texts;
    for (const Report& r : m_reports)
        texts.push_back(r.text);
    return texts;
}

std::vector<std::string> CSerialPort::ReportsWithReasons() const
{
    std::lock_guard<std::mutex> guard(m_reportLock);
    std::vector<std::string> texts;
    for (const Report& r : m_reports)
        texts.push_back(r.error ? r.text + ": " + ErrnoText(r.error) : r.text);
    return texts;
}
