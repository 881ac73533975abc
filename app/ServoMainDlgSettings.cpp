// The main window's remembered settings: applied once its controls stand as
// on a first start, taken from the controls when saved. What a first start
// shows is the default of each setting, so an empty store changes nothing.
#include "app/ServoMainDlg.h"

#include "monitor/ColorSwatch.h"
#include "monitor/CurveCtrl.h"
#include "monitor/MonitorSettings.h"
#include "platform/qt/SpinButtonCtrl.h"

#include <QComboBox>

#include <algorithm>
#include <cmath>

using namespace MainIds;

namespace {

template <class List>
int PositionOf(const List& list, int value)
{
    const auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

}  // namespace

void CServoMainDlg::ApplySettings(const AppSettings& settings)
{
    m_settingsRead = settings;
    // Each control's own handler brings the plot along, as a user's choice would.
    for (size_t c = 0; c < settings.channels.size(); ++c) {
        const ChannelSettings& ch = settings.channels[c];
        if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kSignalCombos[c])))
            combo->setCurrentIndex(ch.signal);
        m_crChannel[c] = ch.colour;
        if (m_pSwatch[c]) {
            m_pSwatch[c]->m_crColor = ch.colour;
            m_pSwatch[c]->update();
        }
        if (m_pCurve)
            m_pCurve->m_crColor[c] = ch.colour;
        if (auto* spin = qobject_cast<CSpinButtonCtrl*>(GetDlgItem(kWidthSpins[c])))
            spin->SetPos(ch.width);
    }
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kMonitorTime)))
        combo->setCurrentIndex(PositionOf(monitor::kWindowMs, settings.windowMs));
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kSampleTime)))
        combo->setCurrentIndex(PositionOf(monitor::kSamplePeriodMs, settings.samplePeriodMs));
    if (!settings.geometry.isEmpty())
        restoreGeometry(settings.geometry);  // kept on a screen there is now

    m_nBaudRate = settings.baud;
    m_link.SetRememberedPort(settings.port);
}

AppSettings CServoMainDlg::CurrentSettings() const
{
    AppSettings settings = m_settingsRead;
    for (size_t c = 0; c < settings.channels.size(); ++c) {
        ChannelSettings& ch = settings.channels[c];
        if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kSignalCombos[c])); combo && combo->currentIndex() >= 0)
            ch.signal = combo->currentIndex();
        ch.colour = m_crChannel[c];
        if (auto* spin = qobject_cast<CSpinButtonCtrl*>(GetDlgItem(kWidthSpins[c])))
            ch.width = spin->GetPos();
    }
    settings.windowMs = m_nWindowMs;
    settings.samplePeriodMs = m_nSamplePeriodMs;
    settings.timeoutMs = static_cast<int>(std::lround(m_link.Scheduler().AnswerTimeoutMs()));
    settings.geometry = saveGeometry();
    return settings;
}

void CServoMainDlg::RememberConnectedPort()
{
    const int index = m_link.SelectedPort();
    if (!m_pSettings || index < 0 || index >= static_cast<int>(m_link.Ports().size()))
        return;
    const std::string& name = m_link.Ports()[static_cast<size_t>(index)];
    const RS485ProtocolOne* port = m_link.Registry().Find(name);
    if (!port || (name == m_settingsRead.port && port->Baud() == m_settingsRead.baud))
        return;
    m_settingsRead.port = name;
    m_settingsRead.baud = port->Baud();
    SaveSettings();
}

void CServoMainDlg::SaveSettings()
{
    if (m_pSettings)
        m_pSettings->Save(CurrentSettings());
}
