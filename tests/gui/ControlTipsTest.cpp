// Tooltips: every control of every window has one, each box that shows a
// register names that register's address and range, and "Digital Ref." says
// that it has no function. The windows are made as the program makes them,
// after its start-up resources are in place.
#include "GuiTestSupport.h"
#include "SimWindow.h"
#include "app/AppResources.h"
#include "app/CompareDlg.h"
#include "app/PortConfigDlg.h"
#include "app/ServoMainDlgIds.h"
#include "link/DriveRegisters.h"
#include "params/CurrentLoopPageIds.h"
#include "params/ParamConfigDlg.h"
#include "params/PosLoopPageIds.h"
#include "params/ProgressDlg.h"
#include "params/RunStatusDlg.h"
#include "params/SystemConfigDlg.h"
#include "params/SystemConfigDlgIds.h"
#include "params/ThresholdPageIds.h"
#include "params/VelLoopPageIds.h"
#include "support/FakeScreenLink.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>

#include <string>
#include <vector>

namespace {

bool IsControl(const QWidget* w)
{
    return w->property("controlId").isValid() || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

// A widget inside a control (a combo box's edit, an up-down control's
// arrows) is part of it and shows the control's tooltip; a page inside the
// tab control is not part of the tab control.
bool InsideControl(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window && !qobject_cast<const CDialog*>(p);
         p = p->parentWidget()) {
        if (p->property("controlId").isValid())
            return true;
    }
    return false;
}

// A window's own widgets, its pages' included, not those of the windows it
// holds (the main window holds the dialogs it opens).
std::vector<QWidget*> OwnWidgets(const QWidget& window)
{
    std::vector<QWidget*> own;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        bool nested = false;
        for (const QWidget* p = w; p && p != &window; p = p->parentWidget())
            nested = nested || p->isWindow();
        if (!nested)
            own.push_back(w);
    }
    return own;
}

// The controls of `window` (its pages included, hidden ones too) that have
// no tooltip, as "objectName (id)".
std::vector<std::string> ControlsWithoutTip(const QWidget& window)
{
    std::vector<std::string> missing;
    for (const QWidget* w : OwnWidgets(window)) {
        if (!IsControl(w) || InsideControl(w, &window))
            continue;
        if (w->toolTip().trimmed().isEmpty())
            missing.push_back(w->objectName().toStdString() + " (" + w->property("controlId").toString().toStdString() +
                              ")");
    }
    return missing;
}

// The control `id` of the form `form` within `window` (a page's control is
// the page's, not its dialog's).
QWidget* FindControl(const QWidget& window, const char* form, int id)
{
    for (QWidget* w : OwnWidgets(window)) {
        const QVariant v = w->property("controlId");
        if (!v.isValid() || v.toInt() != id)
            continue;
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (qobject_cast<const CDialog*>(p)) {
                if (p->objectName() == QLatin1String(form))
                    return w;
                break;
            }
        }
    }
    return nullptr;
}

class ControlTipsTest : public ::testing::Test, protected guitest::SimWindow {
protected:
    static void SetUpTestSuite()
    {
        guitest::EnsureGuiApplication();
        InitAppResources();  // what the program does before its first window
    }
    void TearDown() override
    {
        for (CDialog* d : {static_cast<CDialog*>(&m_paramConfig), static_cast<CDialog*>(&m_systemConfig),
                           static_cast<CDialog*>(&m_runStatus), static_cast<CDialog*>(&m_progress),
                           static_cast<CDialog*>(&m_compare), static_cast<CDialog*>(&m_portConfig)})
            d->DestroyWindow();
    }
    static void Open(CDialog& dlg)
    {
        ASSERT_TRUE(dlg.Create());
        dlg.show();
    }
    QWidget& MainWindow()
    {
        if (!m_dlg)
            OpenWindow();
        return *m_dlg;
    }

    FakeScreenLink m_screens;
    CParamConfigDlg m_paramConfig{m_screens};
    CSystemConfigDlg m_systemConfig{m_screens};
    CRunStatusDlg m_runStatus{m_screens, [](bool) { return QPixmap(12, 12); }};
    CProgressDlg m_progress;
    CCompareDlg m_compare;
    CPortConfigDlg m_portConfig{*m_link};
};

TEST_F(ControlTipsTest, EveryControlOfEveryWindowHasATooltip)
{
    m_compare.SetRows("file.json", {{kRegPp, 1, 2}}, true);
    for (CDialog* d : {static_cast<CDialog*>(&m_paramConfig), static_cast<CDialog*>(&m_systemConfig),
                       static_cast<CDialog*>(&m_runStatus), static_cast<CDialog*>(&m_progress),
                       static_cast<CDialog*>(&m_compare), static_cast<CDialog*>(&m_portConfig)})
        Open(*d);

    struct Window {
        const char* name;
        QWidget& window;
        size_t atLeast;  // so that a window whose controls went unfound cannot pass
    } windows[] = {
        {"main window", MainWindow(), 54},       {"Port Config", m_portConfig, 14},
        {"Parameter Config", m_paramConfig, 26}, {"System Config", m_systemConfig, 23},
        {"Run Status", m_runStatus, 9},          {"compare", m_compare, 6},
        {"progress window", m_progress, 3},
    };
    for (const Window& w : windows) {
        size_t controls = 0;
        for (const QWidget* c : OwnWidgets(w.window))
            controls += IsControl(c) && !InsideControl(c, &w.window);
        EXPECT_GE(controls, w.atLeast) << w.name;
        const std::vector<std::string> missing = ControlsWithoutTip(w.window);
        EXPECT_TRUE(missing.empty()) << w.name << ": " << ::testing::PrintToString(missing);
    }
}

struct RegisterBox {
    const char* form;
    int controlId;
    int address;
};

// From the register map and the screens' tables.
constexpr RegisterBox kRegisterBoxes[] = {
    {"ServoMainDlg", MainIds::kPpEdit, 64},
    {"ServoMainDlg", MainIds::kPdEdit, 65},
    {"ServoMainDlg", MainIds::kPfEdit, 66},
    {"ServoMainDlg", MainIds::kVpEdit, 80},
    {"ServoMainDlg", MainIds::kViEdit, 81},
    {"ServoMainDlg", MainIds::kVdEdit, 82},
    {"ServoMainDlg", MainIds::kVfEdit, 83},
    {"ServoMainDlg", MainIds::kCdEdit, 96},
    {"ServoMainDlg", MainIds::kCiEdit, 97},
    {"PosLoopPage", PosLoopIds::kPp, 64},
    {"PosLoopPage", PosLoopIds::kPd, 65},
    {"PosLoopPage", PosLoopIds::kPf, 66},
    {"PosLoopPage", PosLoopIds::kPosFilter, 69},
    {"PosLoopPage", PosLoopIds::kPosError, 72},
    {"VelLoopPage", VelLoopIds::kVp, 80},
    {"VelLoopPage", VelLoopIds::kVi, 81},
    {"VelLoopPage", VelLoopIds::kVd, 82},
    {"VelLoopPage", VelLoopIds::kAff, 83},
    {"VelLoopPage", VelLoopIds::kVelFilter, 84},
    {"VelLoopPage", VelLoopIds::kContinuousVel, 85},
    {"VelLoopPage", VelLoopIds::kVelLimit, 86},
    {"VelLoopPage", VelLoopIds::kAcc, 87},
    {"VelLoopPage", VelLoopIds::kDec, 88},
    {"CurrentLoopPage", CurrentLoopIds::kCp, 96},
    {"CurrentLoopPage", CurrentLoopIds::kCi, 97},
    {"CurrentLoopPage", CurrentLoopIds::kContinuousCurrent, 98},
    {"CurrentLoopPage", CurrentLoopIds::kLimitCurrent, 99},
    {"ThresholdPage", ThresholdIds::kTempLimit, 58},
    {"ThresholdPage", ThresholdIds::kOverVoltageLimit, 59},
    {"ThresholdPage", ThresholdIds::kUnderVoltageLimit, 60},
    {"ThresholdPage", ThresholdIds::kI2tLimit, 61},
    {"SystemConfigDlg", SystemConfigIds::kLine, 10},
    {"SystemConfigDlg", SystemConfigIds::kGearNumerator, 70},
    {"SystemConfigDlg", SystemConfigIds::kGearDenominator, 71},
    {"SystemConfigDlg", SystemConfigIds::kInputOffset, 49},
    {"SystemConfigDlg", SystemConfigIds::kSimCoefficient, 50},
};

TEST_F(ControlTipsTest, EachRegisterBoxNamesItsAddressAndRange)
{
    Open(m_paramConfig);
    Open(m_systemConfig);
    const QWidget* windows[] = {&MainWindow(), &m_paramConfig, &m_systemConfig};
    for (const RegisterBox& box : kRegisterBoxes) {
        QWidget* control = nullptr;
        for (const QWidget* w : windows)
            control = control ? control : FindControl(*w, box.form, box.controlId);
        ASSERT_NE(control, nullptr) << box.form << " " << box.controlId;
        const QString tip = control->toolTip();
        const QString address = QString("Register %1 (0x%2)").arg(box.address).arg(box.address, 2, 16, QChar('0'));
        EXPECT_TRUE(tip.contains(address)) << box.form << " " << box.controlId << ": " << tip.toStdString();
        EXPECT_EQ(tip.count("Register "), 1) << box.form << " " << box.controlId << ": " << tip.toStdString();
        EXPECT_TRUE(tip.contains("-32768 to 32767")) << box.form << " " << box.controlId << ": " << tip.toStdString();
    }
}

TEST_F(ControlTipsTest, DigitalRefSaysItHasNoFunction)
{
    const QString tip = MainWindow().findChild<QWidget*>("digitalRefEdit")->toolTip();
    EXPECT_TRUE(tip.startsWith("Digital Ref.")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("no function")) << tip.toStdString();
}

}  // namespace
