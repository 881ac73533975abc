#include "link/RS485ProtocolOne.h"

#include "platform/core/MessageBox.h"
#include "platform/core/NamedEvents.h"
#include "platform/core/WaitSet.h"


namespace {

constexpr const char* kRxCharSuffix = "EV_RXCHAR";

enum class ProtocolError { Timeout = 1, Other = 2 };

}  // namespace

RS485ProtocolOne::RS485ProtocolOne(const std::string& name, int baud, int parity, int byteSize,
                                   int stopBits, int lineMode, IMessageSink& sink)
    : m_strPortName(name),
      m_nBaud(baud),
      m_nParity(parity),
      m_nByteSize(byteSize),
      m_nStopBits(stopBits),
      m_nLineMode(lineMode),
      m_sink(sink)
{
    m_bStarted = StartProtocol();
}

RS485ProtocolOne::~RS485ProtocolOne()
{
    StopProtocol();
}

int RS485ProtocolOne::OpenErrno() const
{
    return m_port.LastOpenErrno();
}

bool RS485ProtocolOne::StartProtocol()
{
    if (m_thread.Joinable())
        return false;
    try {
        if (!m_port.OpenPort(m_strPortName))
            return false;
        m_port.ConfigurePort(m_nBaud, m_nParity, m_nByteSize, m_nStopBits, m_nLineMode);
        m_port.StartMonitoring();
        m_pEvRxChar = NamedEvents::Open(m_strPortName + kRxCharSuffix);
        if (!m_pEvRxChar)
            return false;
        m_bRunning.store(1);
        m_thread.Start([this] { ProtocolLoop(); });
    } catch (const KitError&) {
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
    m_evStop.Set();
    m_thread.Join();
    m_port.JoinMonitoring();
    return true;
}

void RS485ProtocolOne::ProtocolLoop()
{
    WaitSet waits;
    const int stopIndex = waits.Add(m_evStop);
    const int rxIndex = waits.Add(*m_pEvRxChar);
    const int sendIndex = waits.Add(m_evSend);
    try {
        while (m_bRunning.load() == 1) {
            int ready = waits.WaitAny(-1);
            if (m_bFailNextWait.exchange(false))
                ready = WaitSet::kFailed;
            if (ready == stopIndex)
                continue;
            if (ready == rxIndex) {
                if (const WindowHandle window = m_hNotifyWnd.load())
                    m_sink.Post(window, WM_RX_DATA, 0, 0);
                continue;
            }
            if (ready == sendIndex) {
                std::lock_guard<std::mutex> guard(m_txLock);
                m_port.QueueTransmit(m_txBuf.data(), static_cast<int>(m_txBuf.size()));
                continue;
            }
            throw ready == WaitSet::kTimeout ? ProtocolError::Timeout : ProtocolError::Other;
        }
    } catch (ProtocolError error) {
        ShowMessageBox(error == ProtocolError::Timeout ? kProtocolTimeoutText : kProtocolErrorText);
    }
}

void RS485ProtocolOne::SendFrame(uint8_t* data, int length)
{
    const uint16_t crc = CalcCrc16(data, static_cast<uint16_t>(length));
    data[length] = static_cast<uint8_t>(crc & 0xFF);
    data[length + 1] = static_cast<uint8_t>(crc >> 8);
    {
        std::lock_guard<std::mutex> guard(m_txLock);
        m_txBuf.assign(data, data + length + 2);
    }
    m_evSend.Set();
}
