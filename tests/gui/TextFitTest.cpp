// Every text of every dialog fits its control at the template's size, in each
// state that changes a text (System Config's control modes, the pages of
// Parameter Config, a reading in Run Status, the progress window's captions).
#include "app/AboutDlg.h"
#include "app/CompareDlg.h"
#include "app/DriveLink.h"
#include "app/PortConfigDlg.h"
#include "app/ServoMainDlg.h"
#include "link/DriveRegisters.h"
#include "params/ParamConfigDlg.h"
#include "params/ParamsTexts.h"
#include "params/ProgressDlg.h"
#include "params/RunStatusDlg.h"
#include "params/SystemConfigDlg.h"
#include "params/SystemConfigDlgIds.h"
#include "platform/qt/QtMessageSink.h"
#include "support/FakeScreenLink.h"

#include "GuiTestSupport.h"
#include "TextFit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>

#include <memory>

namespace {

class TextFitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    static void ExpectNothingCut(const QWidget* window, const std::string& state)
    {
        QApplication::processEvents();
        for (const std::string& cut : guitest::CutTexts(window))
            ADD_FAILURE() << state << ": " << cut;
    }

    guitest::MessageBoxRecorder m_boxes;  // "Not Found Port" of the main window
    FakeScreenLink m_screenLink;
};

TEST_F(TextFitTest, MainWindowAtItsTemplateSize)
{
    CDriveLink link(QtMessageSink::Instance());
    CServoMainDlg dlg(link);
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    ExpectNothingCut(&dlg, "main window");
    dlg.DestroyWindow();
}

TEST_F(TextFitTest, ParamConfigPages)
{
    CParamConfigDlg dlg(m_screenLink);
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    for (int page = 0; page < dlg.m_tab->count(); ++page) {
        dlg.m_tab->setCurrentIndex(page);
        ExpectNothingCut(&dlg, dlg.m_tab->tabText(page).toStdString());
    }
    dlg.DestroyWindow();
}

TEST_F(TextFitTest, SystemConfigInEveryControlMode)
{
    CSystemConfigDlg dlg(m_screenLink);
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    for (int mode : {SystemConfigIds::kPosControl, SystemConfigIds::kVelControl, SystemConfigIds::kTorqueControl}) {
        qobject_cast<QAbstractButton*>(dlg.GetDlgItem(mode))->click();
        ExpectNothingCut(&dlg, "control mode " + std::to_string(mode));
    }
    dlg.DestroyWindow();
}

TEST_F(TextFitTest, SmallDialogs)
{
    CRunStatusDlg runStatus(m_screenLink, {});
    ASSERT_TRUE(runStatus.Create());
    runStatus.show();
    runStatus.OnRegValue(kRegRunStatus, -1);  // the widest word text
    ExpectNothingCut(&runStatus, "Run Status");
    runStatus.DestroyWindow();

    CProgressDlg progress;
    ASSERT_TRUE(progress.Open());
    for (const char* caption : {kProgressDefaultCaption, kUploadCaption, "Is being connected, please wait..."}) {
        progress.SetCaptionLine(QString::fromUtf8(caption));
        ExpectNothingCut(&progress, caption);
    }
    progress.DestroyWindow();

    CDriveLink link(QtMessageSink::Instance());
    CPortConfigDlg port(link);
    ASSERT_TRUE(port.Create());
    port.show();
    ExpectNothingCut(&port, "Port Config");
    port.DestroyWindow();

    CAboutDlg about;
    ASSERT_TRUE(about.Create());
    about.show();
    ExpectNothingCut(&about, "About");
    about.DestroyWindow();

    CCompareDlg compare;
    compare.SetRows("2 of 30 registers differ", {{64, 300, 250}, {98, 3000, -32768}}, true);
    ASSERT_TRUE(compare.Create());
    compare.show();
    ExpectNothingCut(&compare, "Compare");
    compare.DestroyWindow();
}

}  // namespace
