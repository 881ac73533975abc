#pragma once
// The application object: brackets the run of the program between
// InitInstance and ExitInstance on a Qt application.
#include <QApplication>

#include <memory>

class CDialog;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();

    // Creates the Qt application, installs the message boxes, runs InitInstance
    // and then ExitInstance, whose result is returned as the exit code.
    int Run(int& argc, char** argv);

    virtual bool InitInstance() { return false; }
    virtual int ExitInstance() { return 0; }

    CDialog* m_pMainWnd = nullptr;

    static CWinApp* Current() { return s_pCurrent; }

private:
    std::unique_ptr<QApplication> m_pApp;
    static CWinApp* s_pCurrent;
};

// The running application's object, as the dialogs reach it.
inline CWinApp* AfxGetApp()
{
    return CWinApp::Current();
}
