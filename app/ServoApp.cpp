/*
 * Runs the program's whole life inside InitInstance(): take the single-instance guard, run the
 * start hook, then show the main window modally until it closes. ExitInstance() releases the link
 * before the guard, so that no new copy gets past the guard while this one still holds the link.
 */
#include "app/ServoApp.h"

#include "app/AppResources.h"
#include "app/BuildDate.h"
#include "app/Connection.h"
#include "app/ServoMainDlg.h"
#include "platform/core/MessageBox.h"

bool CServoApp::InitInstance()
{
    InitAppResources();
    if (m_hMutex.Acquire() == CSingleInstanceGuard::Result::HeldElsewhere) {
        ShowMessageBox(kAlreadyRunningText, kAlreadyRunningCaption, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // A guard that cannot be had otherwise (no usable lock directory) is not
    // fatal: the program runs without it.
    if (m_beforeMainWindow && !m_beforeMainWindow())
        return false;

    CServoMainDlg dlg(m_link);
    dlg.SetSettingsStore(m_pSettings);
    // Set before DoModal(), because the window compares itself with this pointer when it sets its
    // title.
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

int CServoApp::ExitInstance()
{
    m_link.Release();
    m_hMutex.Release();
    return CWinApp::ExitInstance();
}

QString CServoApp::MainTitle(int slaveAddress)
{
    std::string date;
    std::string time;
    GetBuildDate(date, time);
    QString title = QString::fromUtf8(kMainTitle) + QString::fromStdString(date);
    if (slaveAddress != kSlaveAddress)
        title += QStringLiteral(" - slave %1").arg(slaveAddress);
    return title;
}

void CServoApp::SetMainTitle()
{
    if (m_pMainWnd)
        m_pMainWnd->SetWindowText(MainTitle(m_nSlaveAddress));
}
