// The main window's remembered settings: applied once its controls stand as
// on a first start, taken from the controls when saved. What a first start
// shows is the default of each setting, so an empty store changes nothing.
#include "app/ServoMainDlg.h"

#include <cmath>

void CServoMainDlg::ApplySettings(const AppSettings& settings)
{
    m_settingsRead = settings;
    m_monitor.ApplySettings(settings);
    if (!settings.geometry.isEmpty() && restoreGeometry(settings.geometry)) {
        // Where it was, as far as it fits the screen there is now: what it
        // is moved or shrunk to is what is saved next.
        m_screenFit.Place(CScreenFit::Placement::AsItIs);
    }

    m_nBaudRate = settings.baud;
    m_link.SetRememberedPort(settings.port);
}

AppSettings CServoMainDlg::CurrentSettings() const
{
    AppSettings settings = m_settingsRead;
    m_monitor.StoreSettings(settings);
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
    if (!m_pSettings)
        return;
    m_pSettings->Save(CurrentSettings());
    SaySettingsProblem();
}

void CServoMainDlg::SaySettingsProblem()
{
    // Each problem once: a read-only home would say it at every save.
    const std::string problem = m_pSettings ? m_pSettings->Problem() : std::string();
    if (problem.empty() || problem == m_strSettingsProblemSaid)
        return;
    m_strSettingsProblemSaid = problem;
    SetDlgItemText(MainIds::kMsgLog, QString::fromStdString(problem));
}
