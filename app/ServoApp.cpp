#include "app/ServoApp.h"

#include <cstdio>

#include "app/AppResources.h"
#include "app/BuildDate.h"
#include "app/Connection.h"
#include "app/ServoMainDlg.h"
#include "platform/core/MessageBox.h"

bool CServoApp::InitInstance()
{
    InitAppResources();
    if (m_hMutex.Acquire() == CSingleInstanceGuard::Result::HeldElsewhere) {
        // Said in English on the terminal too, and the running copy's window
        // comes to the front, where the person was probably looking for it.
        const bool raised = CRaiseRequests::AskToRaise(m_hMutex.LockPath());
        std::fprintf(stderr, "ardel-servo: another copy is already running (it holds %s)%s\n",
                     m_hMutex.LockPath().c_str(), raised ? "; its window was brought to the front" : "");
        ShowMessageBox(kAlreadyRunningText, kAlreadyRunningCaption, MB_OK | MB_ICONINFORMATION);
        m_nExitCode = 1;
        return false;
    }
    // A guard that cannot be had otherwise (no usable lock directory) is not
    // fatal: the program runs without it.
    if (m_beforeMainWindow && !m_beforeMainWindow())
        return false;

    CServoMainDlg dlg(m_link);
    dlg.SetSettingsStore(m_pSettings);
    if (m_hMutex.Held())
        m_raiseRequests.Listen(m_hMutex.LockPath(), [&dlg] {
            dlg.showNormal();
            dlg.raise();
            dlg.activateWindow();
        });
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

int CServoApp::ExitInstance()
{
    m_link.Release();
    m_hMutex.Release();
    const int code = CWinApp::ExitInstance();
    return m_nExitCode != 0 ? m_nExitCode : code;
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
