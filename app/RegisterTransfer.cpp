/*
 * Turns the link's queued register traffic into calls that return once the drive has answered. A
 * read makes this window the link's target, queues the addresses and crosses each off as its
 * WM_REG_VALUE message arrives. A write queues its values, waits until the link is idle and then
 * reads the same addresses back, so its progress runs to 50 for the writes and from there to 100.
 * Both wait in a nested event loop, which keeps messages coming in.
 */
#include "app/RegisterTransfer.h"

#include "link/DriveRegisters.h"
#include "link/ScreenLink.h"
#include "params/ProgressDlg.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

CRegisterTransfer::CRegisterTransfer(IScreenLink& link, CProgressDlg& progress, QWidget* parent)
    : CDialog(parent), m_link(link), m_progress(progress)
{
}

LRESULT CRegisterTransfer::OnMessage(uint32_t message, WPARAM wParam, LPARAM)
{
    if (message != WM_REG_VALUE)
        return 0;
    const int address = static_cast<int>(wParam);
    // erase() gives 0 for a repeated or foreign address, so each answer counts once. With a start
    // of 50 and 3 of 4 answers in, the bar shows 50 + 50 * 3 / 4 = 87.
    if (m_waiting.erase(address) && m_nExpected) {
        const size_t done = m_nExpected - m_waiting.size();
        ShowProgress(m_nFromPercent + static_cast<int>((100 - m_nFromPercent) * done / m_nExpected), address);
    }
    return 0;
}

void CRegisterTransfer::ShowProgress(int percent, int address)
{
    if (!m_progress.IsWindowCreated())
        return;
    m_progress.m_progress.SetPos(percent);
    if (address >= 0)
        m_progress.m_stStatus.SetWindowText(QString("Addr. 0x%1").arg(address, 2, 16, QLatin1Char('0')));
}

template <class Done>
bool CRegisterTransfer::Wait(Done done)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    // Completion is tested first, so work that is finished when the link drops still counts as
    // done.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            ok = true;
            loop.quit();
        } else if (!m_link.LinkUp() || clock.elapsed() > kLimitMs) {
            loop.quit();
        }
    });
    poll.start(kPollMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return ok;
}

bool CRegisterTransfer::ReadInto(const std::vector<int>& addresses, std::vector<int>& values, int fromPercent)
{
    values.assign(addresses.size(), 0);
    if (addresses.empty())
        return true;
    const bool created = !IsWindowCreated() && Create();
    const WindowHandle previous = m_link.TargetWindow();
    m_link.SetTargetWindow(GetSafeHwnd());
    m_waiting.clear();
    // The set merges duplicates, so a repeated address is asked once. Addresses filtered out are
    // not waited for.
    for (int a : addresses)
        if (IsRegisterAddress(a) && a != kRegLinkCheck)
            m_waiting.insert(a);
    m_nExpected = m_waiting.size();
    m_nFromPercent = fromPercent;
    for (int a : m_waiting)
        m_link.QueueRead(a);
    const bool ok = Wait([this] { return m_waiting.empty(); });
    // Put back before the result is looked at, so a failed read restores the target too.
    m_link.SetTargetWindow(previous);
    if (created)
        DestroyWindow();
    if (!ok)
        return false;
    for (size_t i = 0; i < addresses.size(); ++i)
        values[i] = addresses[i] == kRegLinkCheck ? 0 : m_link.RegisterImage(addresses[i]);
    return true;
}

bool CRegisterTransfer::Read(const std::vector<int>& addresses, std::vector<int>& values)
{
    return ReadInto(addresses, values, 0);
}

bool CRegisterTransfer::Write(const std::vector<std::pair<int, int>>& writes, std::vector<int>& readBack)
{
    readBack.clear();
    if (writes.empty())
        return true;
    ShowProgress(0, -1);
    // Queued before the watch starts, so that the table cannot be seen empty in between.
    for (auto [a, v] : writes)
        m_link.QueueWrite(a, v);
    m_link.BeginWatch();
    // A write's answer delivers no notice: the writes are through when the table ran empty.
    const bool written = Wait([this] { return m_link.AllDone() && m_link.BusFree(); });
    m_link.EndWatch();
    if (!written)
        return false;
    ShowProgress(50, -1);
    std::vector<int> addresses;
    for (auto [a, v] : writes)
        addresses.push_back(a);
    return ReadInto(addresses, readBack, 50);
}
