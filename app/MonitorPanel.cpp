// The monitor's controls, timer 1 with its sample reads, the sample hook and
// the statistics rows. The arithmetic and the buffers live in monitor/.
#include "app/MonitorPanel.h"

#include "app/AppTexts.h"
#include "app/ServoMainDlgIds.h"
#include "link/ReceiveHandler.h"
#include "monitor/ColorSwatch.h"
#include "monitor/CurveCtrl.h"
#include "monitor/MonitorSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/ColorDialog.h"
#include "platform/qt/SpinButtonCtrl.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <vector>

using namespace MainIds;

namespace {

// ResetControls puts both lists back on their first entry; their handlers differ, so SetUp
// connects them one by one.
constexpr int kTimeCombos[2] = {kMonitorTime, kSampleTime};

}  // namespace

// Only the signal names are copied here, so that ResetControls can fill the combos; the controls
// themselves are looked up in SetUp.
CMonitorPanel::CMonitorPanel(CDialog& window, IScreenLink& link, const CReceiveHandler& receive)
    : m_window(window), m_link(link), m_receive(receive)
{
    for (int i = 0; i < kSignalCount; ++i)
        m_strSignalName[i] = QString::fromUtf8(kSignals[static_cast<size_t>(i)].name);
}

// Call this once: a second call would connect each handler again, and one click on the monitor
// button would then start and stop in one go. A control that is missing or of another class gives
// null from qobject_cast and is left out, which is why later code tests m_pCurve and m_pSwatch.
// The lambdas hold this panel, so it has to live as long as the controls can send signals.
void CMonitorPanel::SetUp()
{
    m_pCurve = qobject_cast<CCurveCtrl*>(m_window.GetDlgItem(kCurve));
    for (int c = 0; c < curve::kChannels; ++c) {
        const auto at = static_cast<size_t>(c);
        m_pSwatch[c] = qobject_cast<CColorSwatch*>(m_window.GetDlgItem(kColorButtons[at]));
        if (m_pSwatch[c])
            QObject::connect(m_pSwatch[c], &QAbstractButton::clicked, &m_window, [this, c] { OnPickColor(c); });
        if (auto* combo = qobject_cast<QComboBox*>(m_window.GetDlgItem(kSignalCombos[at])))
            QObject::connect(combo, &QComboBox::currentIndexChanged, &m_window, [this, c] { OnSignalSelected(c); });
        if (auto* edit = qobject_cast<QLineEdit*>(m_window.GetDlgItem(kWidthEdits[at])))
            QObject::connect(edit, &QLineEdit::textChanged, &m_window, [this, c] { OnWidthChanged(c); });
    }
    if (auto* combo = qobject_cast<QComboBox*>(m_window.GetDlgItem(kMonitorTime)))
        QObject::connect(combo, &QComboBox::currentIndexChanged, &m_window, [this] { OnMonitorTimeSelected(); });
    if (auto* combo = qobject_cast<QComboBox*>(m_window.GetDlgItem(kSampleTime)))
        QObject::connect(combo, &QComboBox::currentIndexChanged, &m_window, [this] { OnSampleTimeSelected(); });
    if (auto* button = qobject_cast<QAbstractButton*>(m_window.GetDlgItem(kMonitor)))
        QObject::connect(button, &QAbstractButton::clicked, &m_window, [this] { ToggleMonitor(); });
    std::vector<QWidget*> boxes;
    for (const auto& fields : {kMaxFields, kMinFields, kAverageFields})
        for (int id : fields)
            boxes.push_back(m_window.GetDlgItem(id));
    m_statisticsBoxes.Attach(&m_window, boxes);
    if (m_pCurve) {
        // With this policy Qt sends customContextMenuRequested for a right click. Its position is
        // relative to the plot, hence mapToGlobal.
        m_pCurve->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(m_pCurve, &QWidget::customContextMenuRequested, &m_window,
                         [this](const QPoint& at) { ShowCurveMenu(m_pCurve->mapToGlobal(at)); });
    }
}

// Only the flag and the values are reset. Timer 1 and the recorder are left alone, so this belongs
// before monitoring starts.
void CMonitorPanel::ResetControls()
{
    for (int id : kSignalCombos) {
        if (auto* combo = qobject_cast<QComboBox*>(m_window.GetDlgItem(id))) {
            // Without the blocker, clearing and refilling the list would run OnSignalSelected for
            // passing selections.
            const QSignalBlocker quiet(combo);
            combo->clear();
            for (const QString& name : m_strSignalName)
                combo->addItem(name);
            combo->setCurrentIndex(0);
        }
    }
    m_bMonitoring = false;
    m_nWindowMs = 1000;
    m_nSamplePeriodMs = 100;
    // Both ends of the window count as points: 1000 / 100 + 1 = 11.
    m_nPoints = m_nWindowMs / m_nSamplePeriodMs + 1;
    // The handlers stay silent here, so the first entries have to stand for the 1000 ms and 100 ms
    // set above, or lists and members would disagree.
    for (int id : kTimeCombos) {
        if (auto* combo = qobject_cast<QComboBox*>(m_window.GetDlgItem(id))) {
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(0);
        }
    }
}

// Needs SetUp for the plot pointer and ResetControls for the time values, which are copied into
// the plot's data here.
void CMonitorPanel::Init()
{
    if (m_pCurve) {
        CCurveData& data = m_pCurve->Data();
        data.m_nPoints = m_nPoints;
        data.m_nSamplePeriodMs = m_nSamplePeriodMs;
        data.m_nMsPerDivision = monitor::MsPerDivision(m_nWindowMs);
        // The control's final size comes from the window's layout.
        if (m_window.layout())
            m_window.layout()->activate();
        m_pCurve->CacheClientRect();
    }
    for (int c = 0; c < curve::kChannels; ++c)
        ShowColor(c, curve::kDefaultColors[c]);
    for (int id : kWidthSpins) {
        if (auto* spin = qobject_cast<CSpinButtonCtrl*>(m_window.GetDlgItem(id))) {
            spin->SetRange(1, 5);
            spin->SetPos(1);
        }
    }
}

// Keeps three copies of a colour in step: the member that StoreSettings reads, the swatch and the
// plot's data. The plot is not repainted here; a caller that needs it at once does so itself.
void CMonitorPanel::ShowColor(int channel, COLORREF color)
{
    m_crChannel[channel] = color;
    if (m_pSwatch[channel]) {
        m_pSwatch[channel]->m_crColor = color;
        m_pSwatch[channel]->update();
    }
    if (m_pCurve)
        m_pCurve->Data().m_crColor[channel] = color;
}

// The samples and their zero time change together, since sample times are counted from this start.
void CMonitorPanel::StartHistory()
{
    m_history.Clear();
    m_nMonitorStartNs = SteadyClock::Instance().Now();
}

// Also runs with monitoring already off, when ToggleMonitor finds the link down. Reads already
// queued are not withdrawn here: a late answer still reaches OnMonitorSample, which then shows it
// at once and keeps it out of the history.
void CMonitorPanel::StopMonitoring()
{
    StopRecording();
    m_bMonitoring = false;
    m_window.KillTimer(kTimer);
    m_window.SetDlgItemText(kMonitor, QString::fromUtf8(kMonitorButtonText));
}

void CMonitorPanel::ToggleMonitor()
{
    if (!m_bMonitoring && m_link.LinkUp()) {
        m_bMonitoring = true;
        m_tick.Clear();
        m_nStalledTicks = 0;  // what the last run awaited will not come (a lost link) or was shown
        StartHistory();
        m_link.DiscardPartialAnswer();
        m_window.SetTimer(kTimer, m_nSamplePeriodMs);
        m_window.SetDlgItemText(kMonitor, QString::fromUtf8(kStopMonitorButtonText));
        for (int id : kMonitorLocked)
            m_window.EnableDlgItem(id, false);
        return;
    }
    StopMonitoring();
    for (int id : kMonitorLocked)
        m_window.EnableDlgItem(id, true);
}

void CMonitorPanel::OnSignalSelected(int channel)
{
    auto* combo = qobject_cast<QComboBox*>(m_window.GetDlgItem(kSignalCombos[static_cast<size_t>(channel)]));
    if (!combo || !m_pCurve)
        return;
    // The list index is the signal number itself, because ResetControls adds the names in catalog
    // order. An empty selection is -1 and changes nothing.
    const int s = combo->currentIndex();
    if (s < 0 || s >= kSignalCount)
        return;
    m_pCurve->Data().SetChannelSignal(channel, s);
    m_pCurve->m_strLabel[channel] = m_strSignalName[s];
    m_pCurve->repaint();
}

void CMonitorPanel::OnMonitorTimeSelected()
{
    auto* combo = qobject_cast<QComboBox*>(m_window.GetDlgItem(kMonitorTime));
    if (!combo)
        return;
    m_nWindowMs = monitor::WindowMsAt(combo->currentIndex(), m_nWindowMs);
    m_nPoints = monitor::PointsFor(m_nWindowMs, m_nSamplePeriodMs);
    if (m_pCurve) {
        CCurveData& data = m_pCurve->Data();
        data.m_nPoints = m_nPoints;
        data.m_nMsPerDivision = monitor::MsPerDivision(m_nWindowMs, data.m_nTimeDivisions);
        m_pCurve->repaint();  // the time axis shows the new window at once
    }
}

void CMonitorPanel::OnSampleTimeSelected()
{
    auto* combo = qobject_cast<QComboBox*>(m_window.GetDlgItem(kSampleTime));
    if (!combo)
        return;
    m_nSamplePeriodMs = monitor::SamplePeriodMsAt(combo->currentIndex(), m_nSamplePeriodMs);
    m_nPoints = monitor::PointsFor(m_nWindowMs, m_nSamplePeriodMs);
    if (m_pCurve) {
        m_pCurve->Data().m_nPoints = m_nPoints;
        m_pCurve->Data().m_nSamplePeriodMs = m_nSamplePeriodMs;
        m_pCurve->repaint();  // the samples move to their new times at once
    }
    if (m_bMonitoring) {
        m_window.KillTimer(kTimer);
        m_window.SetTimer(kTimer, m_nSamplePeriodMs);
    }
}

void CMonitorPanel::OnTimer(int id)
{
    if (id == kTimer)
        OnMonitorTick();
}

void CMonitorPanel::OnMonitorTick()
{
    // The last tick still awaits an answer, or the link is not done with what
    // it took (a request on the line, a burst not yet proven, values not yet
    // handed on): this tick is lost, no catch-up. The line is free for a
    // moment between two reads of one tick; the tick is over only once its
    // last answer came (or monitoring stopped), so it never closes a row early.
    // Free and nothing answered for several ticks in a row: no request of the
    // tick is left on the link (a refused read delivers no sample), and what
    // did not come will not. The tick is given up: its row closes as it is.
    const bool stalled = m_tick.Awaiting() && m_link.BusFree() && !m_bAnsweredSinceTick;
    m_nStalledTicks = stalled ? m_nStalledTicks + 1 : 0;
    m_bAnsweredSinceTick = false;
    const bool givenUp = m_nStalledTicks >= kStalledTicksToGiveUp;
    if ((m_tick.Awaiting() && !givenUp) || !m_link.BusFree() || !m_pCurve) {
        m_recorder.LostTick();
        return;
    }
    m_nStalledTicks = 0;
    RecordTick();
    ShowTick();  // what an answer that never came left unshown
    monitor::QueueSampleReads(m_pCurve->Data().m_nSignal, [this](int address) {
        m_tick.Expect(address);
        m_link.QueueRead(address);
    });
    // Reads others want while monitoring go in the tick's burst, not in one
    // of their own that the next tick would find the line busy with.
    if (m_alsoRead)
        m_alsoRead();
}

void CMonitorPanel::OnMonitorSample(int address)
{
    if (!m_pCurve)
        return;
    CCurveData& data = m_pCurve->Data();
    m_bAnsweredSinceTick = true;
    const bool tickDone = m_tick.Answered(address);
    const SignalInfo& info = SignalAt(static_cast<int>(SignalSampledAt(address)));
    if (info.second >= 0 && !m_receive.ReadTogether(info.first, info.second)) {
        ++m_nTornPairs;  // lost, as a lost tick is
        m_recorder.LeftOut(static_cast<int>(info.signal));
    } else {
        RecordSample(info.signal);
        SampleStatistics stats;
        // When the answer came, not when its burst was proven.
        const int64_t sinceStartMs = std::max<int64_t>(0, m_receive.AnswerTakenAtNs() - m_nMonitorStartNs) / 1'000'000;
        if (TakeMonitorSample(address, m_receive.RegisterImageData(), m_nPoints, m_signalBuffers, data, stats,
                              m_bMonitoring ? &m_history : nullptr, sinceStartMs))
            m_tick.Take(stats, data.m_nSignal);
    }
    if (tickDone || !m_bMonitoring)
        ShowTick();
}

void CMonitorPanel::ShowTick()
{
    ShowStatistics(m_tick.TakeRows());
    if (m_pCurve)
        m_pCurve->UpdateIfStale();
}

// The row index is the channel, and it picks that channel's three boxes. Keep leaves their text as
// it is.
void CMonitorPanel::ShowStatistics(const CMonitorTick::Rows& rows)
{
    m_statisticsBoxes.Hold();
    for (size_t c = 0; c < rows.size(); ++c) {
        const CMonitorTick::Row& row = rows[c];
        switch (row.update) {
        case monitor::RowUpdate::Keep:
            continue;
        case monitor::RowUpdate::Zero:
            m_window.SetDlgItemText(kMaxFields[c], QStringLiteral("0"));
            m_window.SetDlgItemText(kMinFields[c], QStringLiteral("0"));
            m_window.SetDlgItemText(kAverageFields[c], QStringLiteral("0"));
            break;
        case monitor::RowUpdate::Values:
            m_window.SetDlgItemText(kMaxFields[c], QString::number(row.max));
            m_window.SetDlgItemText(kMinFields[c], QString::number(row.min));
            m_window.SetDlgItemText(kAverageFields[c], QString::number(row.average));
            break;
        }
    }
}

void CMonitorPanel::OnPickColor(int channel)
{
    // Starts as the present colour; a cancelled dialog returns before anything is changed.
    COLORREF chosen = m_crChannel[channel];
    if (ShowColorDialog(m_crChannel[channel], chosen) != IDOK)
        return;
    ShowColor(channel, chosen);
    if (m_pCurve)
        m_pCurve->repaint();
}

// Runs on every change of the text, also halfway through typing. Text that is no number, such as
// an emptied box, gives 0. The new width shows at the plot's next paint, as nothing is repainted
// here.
void CMonitorPanel::OnWidthChanged(int channel)
{
    if (m_pCurve)
        m_pCurve->Data().m_nPenWidth[channel] =
            m_window.GetDlgItemText(kWidthEdits[static_cast<size_t>(channel)]).toInt();
}
