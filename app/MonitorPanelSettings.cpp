// The monitor's part of the remembered settings: the four channels (signal,
// colour, width) and the time, applied through the controls and taken from them.
#include "app/MonitorPanel.h"

#include "app/ServoMainDlgIds.h"
#include "monitor/MonitorSettings.h"
#include "platform/qt/SpinButtonCtrl.h"

#include <QComboBox>

#include <algorithm>

using namespace MainIds;

namespace {

// A value that is not in the list gives 0, the first entry. In a list of 10, 20 and 50, the value
// 20 gives 1 and 30 gives 0.
template <class List>
int PositionOf(const List& list, int value)
{
    const auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

}  // namespace

// The combos must be filled first. Setting an index that is already current sends no signal, so
// the plot has to match that entry beforehand.
void CMonitorPanel::ApplySettings(const AppSettings& settings)
{
    // Each control's own handler brings the plot along, as a user's choice would.
    for (size_t c = 0; c < settings.channels.size(); ++c) {
        const ChannelSettings& ch = settings.channels[c];
        if (auto* combo = qobject_cast<QComboBox*>(m_window.GetDlgItem(kSignalCombos[c])))
            combo->setCurrentIndex(ch.signal);
        // No handler carries a colour, so it is set directly.
        ShowColor(static_cast<int>(c), ch.colour);
        if (auto* spin = qobject_cast<CSpinButtonCtrl*>(m_window.GetDlgItem(kWidthSpins[c])))
            spin->SetPos(ch.width);
    }
    if (auto* combo = qobject_cast<QComboBox*>(m_window.GetDlgItem(kMonitorTime)))
        combo->setCurrentIndex(PositionOf(monitor::kWindowMs, settings.windowMs));
    if (auto* combo = qobject_cast<QComboBox*>(m_window.GetDlgItem(kSampleTime)))
        combo->setCurrentIndex(PositionOf(monitor::kSamplePeriodMs, settings.samplePeriodMs));
}

// A field whose control is missing keeps the value the caller passed in.
void CMonitorPanel::StoreSettings(AppSettings& settings) const
{
    for (size_t c = 0; c < settings.channels.size(); ++c) {
        ChannelSettings& ch = settings.channels[c];
        // An empty selection (-1) is not stored, so the earlier signal stays.
        if (auto* combo = qobject_cast<QComboBox*>(m_window.GetDlgItem(kSignalCombos[c]));
            combo && combo->currentIndex() >= 0)
            ch.signal = combo->currentIndex();
        ch.colour = m_crChannel[c];
        if (auto* spin = qobject_cast<CSpinButtonCtrl*>(m_window.GetDlgItem(kWidthSpins[c])))
            ch.width = spin->GetPos();
    }
    // The times come from the members, which hold milliseconds, not list positions; ApplySettings
    // turns them back into positions.
    settings.windowMs = m_nWindowMs;
    settings.samplePeriodMs = m_nSamplePeriodMs;
}
