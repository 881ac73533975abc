// Every text of every dialog fits its control at the template's size, in each
// state that changes a text (System Config's control modes, the pages of
// Parameter Config, a reading in Run Status, the progress window's captions).
#include "app/AboutDlg.h"
#include "app/CompareDlg.h"
#include "link/DriveLink.h"
#include "app/PortConfigDlg.h"
#include "app/ServoMainDlg.h"
#include "monitor/CurveCtrl.h"
#include "link/DriveRegisters.h"
#include "params/ParamConfigDlg.h"
#include "params/ParamsTexts.h"
#include "params/ProgressDlg.h"
#include "params/RunStatusDlg.h"
#include "params/SystemConfigDlg.h"
#include "params/SystemConfigDlgIds.h"
#include "platform/qt/QtMessageSink.h"
#include "support/FakeScreenLink.h"

#include "GainBoxes.h"
#include "GuiTestSupport.h"
#include "OnScreenCopy.h"
#include "TextFit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QTabWidget>

#include <memory>

namespace {

// The members are built before each test body and destroyed after it, so the recorder and the
// screen link outlive the dialogs that the bodies declare.
class TextFitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    // Pending layout and resize events are handled first, since CutTexts measures the sizes the
    // controls have at that moment. ADD_FAILURE doesn't end the test, so every cut text is
    // reported and later states still run.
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
    // Declared before the dialog that takes it, so it is destroyed after it.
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
    // CutTexts skips widgets that are hidden, and a tab widget shows one page at a time, so each
    // page has to be made current before it is measured.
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
        // click() emits the clicked signal as a user's press would, which setChecked() doesn't.
        // The modes follow one another in the same window, so each is reached from the state the
        // previous one left.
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
    // One window runs through all the captions, and the caption doubles as the state's name in a
    // failure.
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
    // The rows are set before the window is created; -32768 is the lowest signed 16-bit value and
    // takes six characters.
    compare.SetRows("2 of 30 registers differ", {{64, 300, 250}, {98, 3000, -32768}}, true);
    ASSERT_TRUE(compare.Create());
    compare.show();
    ExpectNothingCut(&compare, "Compare");
    compare.DestroyWindow();
}

}  // namespace

namespace {

// The main window on a 1366 x 768 laptop screen: a desktop panel and the
// window's title bar and borders take their share.
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
constexpr int kPanelHeight = 48;
constexpr int kTitleBarHeight = 32;
constexpr int kBorderWidth = 8;  // both sides together
// At this height the window doesn't fit the screen: 768 - 48 - 32 leaves 688 pixels, less than
// 800. The width does fit, as 1220 + 8 is below 1366.
constexpr QSize kTemplateSize{1220, 800};

// Runs the main window at the DPI given by the test parameter. Each run gets its own window, so
// scaled fonts and a shrunken size don't carry over to the next.
class MainWindowSizeTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    // The widest texts the window's boxes show: a joined pair in the
    // statistics, a 16-bit word in the gain boxes.
    void FillBoxes()
    {
        // CutTexts checks the width of an edit only when it holds text, so the boxes must be
        // filled before measuring.
        for (const auto& fields : {MainIds::kMaxFields, MainIds::kMinFields, MainIds::kAverageFields})
            for (int id : fields)
                m_dlg.SetDlgItemText(id, "-8421376");
        for (const auto& gain : guitest::kGainBoxes)
            m_dlg.SetDlgItemText(gain.controlId, "-32768");
        for (int id : MainIds::kWidthEdits)
            m_dlg.SetDlgItemText(id, "5");
    }
    // Where every control but the plot stands, in window coordinates.
    std::vector<std::pair<QWidget*, QRect>> Controls() const
    {
        // The plot and its children are left out because they are meant to change size. Positions
        // are mapped to the window, as a nested control's own geometry is relative to its parent
        // and wouldn't show that the parent moved.
        std::vector<std::pair<QWidget*, QRect>> all;
        for (QWidget* w : m_dlg.findChildren<QWidget*>())
            if (w->isVisibleTo(&m_dlg) && w != m_dlg.Monitor().Curve() && !m_dlg.Monitor().Curve()->isAncestorOf(w))
                all.emplace_back(w, QRect(w->mapTo(&m_dlg, QPoint(0, 0)), w->size()));
        return all;
    }
    void ExpectNothingCut(const char* state)
    {
        QApplication::processEvents();
        for (const std::string& cut : guitest::CutTexts(&m_dlg))
            ADD_FAILURE() << GetParam() << " dpi, " << state << ": " << cut;
    }

    guitest::MessageBoxRecorder m_boxes;  // "Not Found Port"
    // The window below is initialized with this link, so the link has to stay declared ahead of
    // it.
    CDriveLink m_link{QtMessageSink::Instance()};
    CServoMainDlg m_dlg{m_link};
};

TEST_P(MainWindowSizeTest, ShrinksToFitALaptopScreenWithOnlyThePlotGivingWayAndNoTextCut)
{
    // Scaled before Create(), so the window is set up with the larger fonts. The factor is the
    // parameter over 96: at 120 a 10 point font becomes 12.5, at 144 it becomes 15.
    guitest::ScaleFontsForDpi(&m_dlg, GetParam());
    ASSERT_TRUE(m_dlg.Create());
    m_dlg.show();
    FillBoxes();

    // With the title bar and panel taken off the screen, the least height may be 688 at most.
    const QSize least = m_dlg.minimumSize();
    EXPECT_LE(least.width() + kBorderWidth, kScreenWidth);
    EXPECT_LE(least.height() + kTitleBarHeight + kPanelHeight, kScreenHeight);
    EXPECT_LT(least.height(), kTemplateSize.height()) << "smaller than the template";

    m_dlg.resize(kTemplateSize);
    ExpectNothingCut("template size");
    const auto atTemplate = Controls();
    const QRect plotAtTemplate = m_dlg.Monitor().Curve()->geometry();
    // Guards the loop at the end, which would pass without checking anything if the list were
    // empty.
    ASSERT_GT(atTemplate.size(), 60u);

    // Qt holds a resize to the minimum size, so asking for far too little yields exactly the least
    // size.
    m_dlg.resize(50, 50);  // as far as the window goes
    QApplication::processEvents();
    EXPECT_EQ(m_dlg.size(), least);
    ExpectNothingCut("least size");
    const QRect plot = m_dlg.Monitor().Curve()->geometry();
    EXPECT_EQ(plot.width(), plotAtTemplate.width()) << "never narrower than the template, or the rows need";
    // If the least height were 688, the plot would have to lose 800 - 688 = 112 pixels, all that
    // the window lost.
    const int shrunk = plotAtTemplate.height() - plot.height();
    EXPECT_EQ(shrunk, kTemplateSize.height() - least.height()) << "the plot gives all the height";
    // Each control must keep its size and x position and move up by just what the plot lost. A
    // control placed above the plot would stay where it was and fail here.
    for (const auto& [w, before] : atTemplate) {
        const QRect now(w->mapTo(&m_dlg, QPoint(0, 0)), w->size());
        EXPECT_EQ(now, before.translated(0, -shrunk)) << w->objectName().toStdString() << " moved or changed size";
    }
}

// The window fits itself to the screen it is on: these cases stand on a
// laptop's 1366x768 screen, in a copy of this program started on one.
std::vector<int> LaptopDpis()
{
    return guitest::InOnScreenCopy() ? std::vector<int>{96, 120, 144} : std::vector<int>{};
}
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MainWindowSizeTest);
INSTANTIATE_TEST_SUITE_P(Dpi, MainWindowSizeTest, ::testing::ValuesIn(LaptopDpis()),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

TEST(MainWindowSizeOnALaptop, ShrinksToFitWithOnlyThePlotGivingWayAndNoTextCut)
{
    if (guitest::InOnScreenCopy())
        return;  // the copy runs the cases themselves
    guitest::RunOnScreen({kScreenWidth, kScreenHeight, 96}, QStringLiteral("Dpi/MainWindowSizeTest.*"), 3);
}

}  // namespace
