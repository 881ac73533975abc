#pragma once
// The application object: refuses a second running copy, runs the main window
// modally for the whole run, and releases the port and the guard afterwards.
#include "app/AppSettings.h"
#include "app/AppTexts.h"
#include "app/RaiseRequests.h"
#include "link/DriveLink.h"
#include "app/SingleInstanceGuard.h"
#include "link/DriveRegisters.h"
#include "platform/qt/WinApp.h"

#include <QString>

#include <functional>

class CServoApp : public CWinApp {
public:
    explicit CServoApp(CDriveLink& link) : m_link(link) {}

    bool InitInstance() override;
    int ExitInstance() override;

    // The main window's caption: the title, two blanks, the build date; then
    // " - slave N" for a drive at another address than 1.
    void SetMainTitle();
    static QString MainTitle(int slaveAddress = kSlaveAddress);

    // Runs once the guard is taken, just before the main window; false ends the
    // start (the demo drive starts here, so a refused copy starts nothing).
    std::function<bool()> m_beforeMainWindow;

    CSingleInstanceGuard m_hMutex;
    // The drive's address from the command line (--slave).
    int m_nSlaveAddress = kSlaveAddress;
    // The remembered settings the main window reads and writes; null with --no-settings.
    CSettingsStore* m_pSettings = nullptr;

private:
    CDriveLink& m_link;
    CRaiseRequests m_raiseRequests;
    int m_nExitCode = 0;  // 1 when a second copy was refused
};
