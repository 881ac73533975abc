#include "cli/DriveSession.h"

#include "link/OpenErrors.h"
#include "params/RegisterMap.h"

#include <cerrno>
#include <cstring>

CDriveSession::CDriveSession()
    : m_scheduler(m_state, SteadyClock::Instance(), m_sink), m_registry(m_sink), m_worker(m_scheduler),
      m_receive(m_state, m_sink)
{
    m_state.Reset();
    m_state.SetMainWindow(kWindow);
    m_state.SetTargetWindow(kWindow);
    m_previousBox = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
        if (text == kCrcErrorText)
            ++m_nCrcErrors;
        return IDOK;
    });
}

CDriveSession::~CDriveSession()
{
    Close();
    SetMessageBoxHandler(m_previousBox);
}

void CDriveSession::Close()
{
    m_scheduler.Halt();
    m_worker.Stop();
    m_state.SetCurrentPort(nullptr);
    if (m_pPort && m_registry.IsPortOpen(m_strPath))
        m_registry.ReleaseSharedPort(m_strPath);
    m_pPort = nullptr;
}

bool CDriveSession::Open(const std::string& path, int baud, int lineMode, std::string& why)
{
    Close();
    m_strPath = path;
    m_pPort = m_registry.OpenSharedPort(path, baud, 0, 8, 0, lineMode);
    if (!m_registry.IsPortOpen(path)) {
        why = DescribeOpenError(path, m_pPort ? m_pPort->OpenErrno() : 0);
        m_registry.ReleaseSharedPort(path);
        m_pPort = nullptr;
        return false;
    }
    m_pPort->SetNotifyWindow(kWindow);
    m_state.SetCurrentPort(m_pPort);
    m_state.SetLinkFlag(0);
    m_state.SetPollRun(1);
    m_worker.Start();
    m_scheduler.StartAt(0);
    return true;
}

template <class Done>
CDriveSession::Result CDriveSession::Pump(Done done)
{
    int idleMs = 0;
    while (!done()) {
        PostedMessage m;
        // Short takes: a round can end without a message (the worker's advance
        // after the last write echo), so the condition is looked at again soon.
        if (!m_sink.Take(m, kPumpSliceMs)) {
            idleMs += kPumpSliceMs;
            if (idleMs >= kIdleLimitMs)
                return Result::NoAnswer;
            continue;
        }
        idleMs = 0;
        if (m_receive.OnMessage(m.message)) {
            if (m_nCrcErrors.load() != m_nCrcSeen) {
                m_nCrcSeen = m_nCrcErrors.load();
                return Result::CrcError;
            }
        } else if (m.message == WM_REG_VALUE) {
            if (static_cast<int>(m.wParam) == kRegLinkCheck) {
                if (!m_state.LinkFlag())
                    return Result::NoAnswer;  // the scheduler gave up
                m_bLinkNotice = true;
            } else {
                m_values.emplace_back(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
            }
        }
    }
    return Result::Ok;
}

CDriveSession::Result CDriveSession::CheckLink()
{
    if (!m_pPort)
        return Result::NotOpen;
    m_bLinkNotice = false;
    m_state.SetLinkFlag(0);
    m_scheduler.QueueRead(kRegLinkCheck);
    return Pump([this] { return m_bLinkNotice; });
}

CDriveSession::Result CDriveSession::Read(const std::vector<int>& addresses, std::vector<int>& values)
{
    if (!m_pPort)
        return Result::NotOpen;
    values.assign(addresses.size(), 0);
    std::vector<bool> got(kRegisterCount, false);
    size_t wanted = 0;
    bool linkCheck = false;
    m_values.clear();
    m_bLinkNotice = false;
    for (int a : addresses) {
        if (a == kRegLinkCheck) {
            linkCheck = true;
            continue;
        }
        if (!got[a]) {
            got[a] = true;
            ++wanted;
        }
    }
    for (int a : addresses)
        m_scheduler.QueueRead(a);
    std::vector<bool> answered(kRegisterCount, false);
    size_t answeredCount = 0;
    Result r = Pump([&] {
        for (; !m_values.empty(); m_values.erase(m_values.begin())) {
            auto [a, v] = m_values.front();
            if (a >= 0 && a < kRegisterCount && got[a] && !answered[a]) {
                answered[a] = true;
                ++answeredCount;
            }
        }
        return answeredCount == wanted && (!linkCheck || m_bLinkNotice);
    });
    for (size_t i = 0; i < addresses.size(); ++i)
        values[i] = addresses[i] == kRegLinkCheck ? 0 : m_receive.RegisterImage(addresses[i]);
    return r;
}

CDriveSession::Result CDriveSession::Write(const std::vector<std::pair<int, int>>& writes,
                                           std::vector<int>& readBack)
{
    if (!m_pPort)
        return Result::NotOpen;
    // Queued before the watch starts: an advance past an empty slot in between
    // would otherwise report the table done before the writes are in it.
    for (auto [a, v] : writes)
        m_scheduler.QueueWrite(a, v);
    m_scheduler.BeginWatch();
    // Write echoes deliver no notice: the round ends when the table has run empty.
    Result r = Pump([this] { return m_scheduler.AllDone() && m_state.BusFree(); });
    m_scheduler.EndWatch();
    if (r != Result::Ok)
        return r;
    std::vector<int> addresses;
    for (auto [a, v] : writes)
        addresses.push_back(a);
    r = Read(addresses, readBack);
    if (r != Result::Ok)
        return r;
    for (size_t i = 0; i < writes.size(); ++i)
        if (static_cast<int16_t>(writes[i].second & 0xFFFF) != readBack[i])
            return Result::Mismatch;
    return Result::Ok;
}
