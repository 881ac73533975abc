#include "link/RS485ProtocolOne.h"

#include "link/KitCalls.h"
#include "link/LinkAffinity.h"
#include "link/LinkTrace.h"
#include "platform/core/NamedEvents.h"
#include "platform/core/WaitSet.h"

namespace {

constexpr const char* kRxCharSuffix = "EV_RXCHAR";

// How the protocol thread's loop ended.
enum class LoopEnd { Stopped, Timeout, WaitFailed };

}  // namespace

RS485ProtocolOne::RS485ProtocolOne(const std::string& name, int baud, int parity, int byteSize, int stopBits,
                                   int lineMode, IMessageSink& sink, MessageBoxFunction messageBox,
                                   ReceiveFunction receiver)
    : m_strPortName(name),
      m_nBaud(baud),
      m_nParity(parity),
      m_nByteSize(byteSize),
      m_nStopBits(stopBits),
      m_nLineMode(lineMode),
      m_sink(sink),
      m_receiver(std::move(receiver))
{
    m_pEvStop = KitCalls::NewEvent(m_nEventErrno);
    m_pEvSend = KitCalls::NewEvent(m_nEventErrno);
    SetMessageBox(std::move(messageBox));
    m_bStarted = StartProtocol();
}

RS485ProtocolOne::~RS485ProtocolOne()
{
    StopProtocol();
}

int RS485ProtocolOne::OpenErrno() const
{
    const int open = m_port.LastOpenErrno();
    return open ? open : m_nStartErrno;
}

void RS485ProtocolOne::SetMessageBox(MessageBoxFunction messageBox)
{
    std::lock_guard<std::mutex> guard(m_boxLock);
    m_messageBox = messageBox ? std::move(messageBox) : MessageBoxFunction(ShowMessageBox);
}

void RS485ProtocolOne::ShowBox(const char* text)
{
    MessageBoxFunction show;
    {
        std::lock_guard<std::mutex> guard(m_boxLock);
        show = m_messageBox;
    }
    show(text, {}, MB_OK);
}

bool RS485ProtocolOne::StartProtocol()
{
    if (m_thread.Joinable())
        return false;
    m_nStartErrno = 0;
    if (!m_port.OpenPort(m_strPortName))
        return false;
    if (!m_pEvStop || !m_pEvSend) {
        m_nStartErrno = m_nEventErrno;
        return false;
    }
    m_port.ConfigurePort(m_nBaud, m_nParity, m_nByteSize, m_nStopBits, m_nLineMode);
    // Before the threads start, so that they start on the link's CPU.
    HoldLinkCpu(true);
    if (!m_port.StartMonitoring()) {
        m_nStartErrno = m_port.LastStartErrno();
        HoldLinkCpu(false);
        return false;
    }
    m_pEvRxChar = NamedEvents::Open(m_strPortName + kRxCharSuffix);
    if (!m_pEvRxChar) {
        HoldLinkCpu(false);
        return false;
    }
    m_bRunning.store(1);
    m_bLoopAlive.store(true);
    m_port.SetDrainHandler([this] { return AnnounceReceived(); });
    int error = 0;
    if (!KitCalls::StartThread(
            m_thread, [this] { ProtocolLoop(); }, error)) {
        m_nStartErrno = error;
        m_bLoopAlive.store(false);
        m_port.SetDrainHandler(nullptr);
        HoldLinkCpu(false);
        return false;
    }
    return true;
}

bool RS485ProtocolOne::Restart(int baud, int parity, int byteSize, int stopBits, int lineMode)
{
    if (m_bStarted)
        return true;
    // The object never ran with its first settings: the new attempt takes the new ones.
    m_nBaud = baud;
    m_nParity = parity;
    m_nByteSize = byteSize;
    m_nStopBits = stopBits;
    m_nLineMode = lineMode;
    // What a failed start left running (the port's thread, at most) is ended
    // by OpenPort, which stops, joins and closes before it opens again.
    m_bRunning.store(0);
    m_bStarted = StartProtocol();
    return m_bStarted;
}

bool RS485ProtocolOne::StopProtocol()
{
    // Both threads are joined: no pause is needed for them to end.
    if (m_bRunning.load() != 1)
        return false;
    m_port.StopMonitoring();
    m_bRunning.store(0);
    m_pEvStop->Set();
    m_thread.Join();
    m_port.JoinMonitoring();
    HoldLinkCpu(false);
    return true;
}

void RS485ProtocolOne::HoldLinkCpu(bool hold)
{
    if (hold == m_bHoldsLinkCpu)
        return;
    m_bHoldsLinkCpu = hold;
    if (hold)
        LinkAffinity::Acquire();
    else
        LinkAffinity::Release();
}

void RS485ProtocolOne::ProtocolLoop()
{
    Thread::NameCurrent("ardel-protocol");
    LinkAffinity::JoinLinkCpu();
    WaitSet waits;
    const int stopIndex = waits.Add(*m_pEvStop);
    const int rxIndex = waits.Add(*m_pEvRxChar);
    const int sendIndex = waits.Add(*m_pEvSend);
    LoopEnd end = LoopEnd::Stopped;
    while (m_bRunning.load() == 1) {
        int ready = waits.WaitAny(-1);
        if (m_bFailNextWait.exchange(false))
            ready = WaitSet::kFailed;
        if (ready == stopIndex)
            continue;
        if (ready == rxIndex) {
            AnnounceReceived();
            continue;
        }
        if (ready == sendIndex) {
            std::lock_guard<std::mutex> guard(m_txLock);
            if (!m_txQueued.empty())
                m_port.QueueTransmit(m_txQueued.data(), static_cast<int>(m_txQueued.size()));
            m_txQueued.clear();
            continue;
        }
        end = ready == WaitSet::kTimeout ? LoopEnd::Timeout : LoopEnd::WaitFailed;
        break;
    }
    // From here on nothing arrives and nothing is sent: the direct ways end with the thread.
    m_bLoopAlive.store(false);
    m_port.SetDrainHandler(nullptr);
    if (end != LoopEnd::Stopped)
        ShowBox(end == LoopEnd::Timeout ? kProtocolTimeoutText : kProtocolErrorText);
}

int RS485ProtocolOne::AnnounceReceived()
{
    if (m_receiver) {
        LinkTrace::At(LinkTrace::Point::Announced);
        const int rest = m_receiver();
        // 10 bits a character (8N1; 8E1 and 8N2 take longer: the thread then
        // looks a little early, and waits again).
        return rest > 0 && m_nBaud > 0 ? static_cast<int>(static_cast<int64_t>(rest) * 10 * 1000000 / m_nBaud) : 0;
    }
    if (const WindowHandle window = m_hNotifyWnd.load()) {
        LinkTrace::At(LinkTrace::Point::Announced);
        m_sink.Post(window, WM_RX_DATA, 0, 0);
    }
    return 0;
}

void RS485ProtocolOne::SendFrame(uint8_t* data, int length)
{
    LinkTrace::At(LinkTrace::Point::Send);
    const uint16_t crc = CalcCrc16(data, static_cast<uint16_t>(length));
    data[length] = static_cast<uint8_t>(crc & 0xFF);
    data[length + 1] = static_cast<uint8_t>(crc >> 8);
    {
        std::lock_guard<std::mutex> guard(m_txLock);
        m_txBuf.assign(data, data + length + 2);
        // No protocol thread (a failed start, or one ended by a protocol error): nothing is sent.
        if (!m_bLoopAlive.load())
            return;
        // Frames still waiting for the protocol thread go first.
        if (m_txQueued.empty() && m_port.TransmitNow(m_txBuf.data(), static_cast<int>(m_txBuf.size())))
            return;
        if (m_txQueued.size() + m_txBuf.size() > CSerialPort::kMaxQueuedTx)
            return;  // the port would drop it anyway
        m_txQueued.insert(m_txQueued.end(), m_txBuf.begin(), m_txBuf.end());
    }
    m_pEvSend->Set();  // the loop is alive, so its events exist
}
