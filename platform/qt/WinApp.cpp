/*
 * Sets up the Qt application, the message sink and the dialog handlers before the program's own
 * start code runs, and tracks the latest application object.
 */
#include "platform/qt/WinApp.h"

#include "platform/qt/QtColorDialog.h"
#include "platform/qt/QtFileDialog.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtMessageSink.h"
#include "platform/qt/QtTextBox.h"

CWinApp* CWinApp::s_pCurrent = nullptr;

CWinApp::CWinApp()
{
    s_pCurrent = this;
}

CWinApp::~CWinApp()
{
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
}

int CWinApp::Run(int& argc, char** argv)
{
    if (!QApplication::instance())
        m_pApp = std::make_unique<QApplication>(argc, argv);
    QtMessageSink::Instance();
    InstallQtMessageBox();
    InstallQtColorDialog();
    InstallQtFileDialog();
    InstallQtTextBox();
    // The result is not looked at, so ExitInstance always follows.
    InitInstance();
    return ExitInstance();
}
