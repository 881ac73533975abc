/*
 * Gives the controls of the application's dialogs their tooltips from one table.
 * InstallControlTips registers a hook; for a dialog the hook reports, ApplyControlTips walks the
 * child widgets, FindTip looks up the entry for the dialog's object name and the control, and
 * ControlTipText builds the final text, adding register details where the control is a register's
 * box. The table is constant and nothing else is kept here, so applying tips twice gives the same
 * result. The hook has to be in place before a dialog is created, or that dialog gets its tips
 * only through a direct call of ApplyControlTips.
 */
#include "app/ControlTips.h"

#include "app/CompareDlgIds.h"
#include "app/PortConfigDlgIds.h"
#include "app/ReportDlgIds.h"
#include "app/ServoMainDlgIds.h"
#include "link/RegisterTable.h"
#include "params/CurrentLoopPageIds.h"
#include "params/ParamConfigDlgIds.h"
#include "params/PosLoopPageIds.h"
#include "params/ProgressDlgIds.h"
#include "params/RegisterTip.h"
#include "params/RunStatusDlgIds.h"
#include "params/SystemConfigDlgIds.h"
#include "params/ThresholdPageIds.h"
#include "params/VelLoopPageIds.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/DialogCreatedHook.h"

#include <QVariant>
#include <QWidget>

namespace {

// These names are compared with the dialogs' object names and are also what RegisterOfBox is asked
// with. If a dialog's object name changes without its constant, its tips silently stop appearing,
// because an entry that matches nothing is not reported. kMain has a second use: IsGainBox tests
// for it.
constexpr char kMain[] = "ServoMainDlg";
constexpr char kAbout[] = "AboutDlg";
constexpr char kPortConfig[] = "PortConfigDlg";
constexpr char kParamConfig[] = "ParamConfigDlg";
constexpr char kPosLoop[] = "PosLoopPage";
constexpr char kVelLoop[] = "VelLoopPage";
constexpr char kCurrentLoop[] = "CurrentLoopPage";
constexpr char kThreshold[] = "ThresholdPage";
constexpr char kSystemConfig[] = "SystemConfigDlg";
constexpr char kRunStatus[] = "RunStatusDlg";
constexpr char kProgress[] = "ProgressDlg";
constexpr char kCompare[] = "CompareDlg";
constexpr char kReport[] = "ReportDlg";

// A control found by its id; the register a box shows is the register table's.
constexpr ControlTip Id(const char* form, int id, const char* text)
{
    // The id must not be 0: that value marks an entry found by object name, and FindTip would then
    // compare against the null name given here.
    return {form, id, nullptr, text};
}

// For a control that is to be found by its object name. The 0 in the id's place sends FindTip to
// the name comparison and makes RegisterOf answer null, so the text given here is shown without an
// added register line.
constexpr ControlTip Named(const char* form, const char* objectName, const char* text)
{
    return {form, 0, objectName, text};
}

// Starts with a line break because ControlTipText appends it directly to the text before it.
constexpr char kGainEnter[] = "\nEnter writes every gain box changed since its last write.";

// An entry is found by form and control together, so ids need to be unique only within one form:
// id 1 is the About dialog's button and also CompareIds::kWrite, and the form tells them apart.
// Within a form the first match wins; a second entry for the same control would never be shown.
// Texts are read as UTF-8, which the "I²t" entry relies on. Avoid text that looks like HTML: Qt
// would show the tip as rich text, where "\n" no longer breaks the line.
const ControlTip kTips[] = {
    // Main window.
    Id(kMain, MainIds::kCurve, "Curves of the monitored signals CN1 to CN4.\nRight-click: save, record, analyse."),
    Id(kMain, MainIds::kMsgLog, "Msg Log: link events, and received frames while \"View Recv Msg\" is checked."),
    Id(kMain, MainIds::kViewSent, "View Send Msg.: not available; sent frames are not shown."),
    Id(kMain, MainIds::kViewReceived, "View Recv Msg: show each frame received from the drive in Msg Log."),
    Id(kMain, MainIds::kCn1Signal, "CN1: the signal curve 1 shows."),
    Id(kMain, MainIds::kCn2Signal, "CN2: the signal curve 2 shows."),
    Id(kMain, MainIds::kCn3Signal, "CN3: the signal curve 3 shows."),
    Id(kMain, MainIds::kCn4Signal, "CN4: the signal curve 4 shows."),
    Id(kMain, MainIds::kCn1Color, "Colour of curve CN1: click to choose."),
    Id(kMain, MainIds::kCn2Color, "Colour of curve CN2: click to choose."),
    Id(kMain, MainIds::kCn3Color, "Colour of curve CN3: click to choose."),
    Id(kMain, MainIds::kCn4Color, "Colour of curve CN4: click to choose."),
    Id(kMain, MainIds::kCn1Width, "Line width of curve CN1, 1 to 5: set it with the arrows."),
    Id(kMain, MainIds::kCn2Width, "Line width of curve CN2, 1 to 5: set it with the arrows."),
    Id(kMain, MainIds::kCn3Width, "Line width of curve CN3, 1 to 5: set it with the arrows."),
    Id(kMain, MainIds::kCn4Width, "Line width of curve CN4, 1 to 5: set it with the arrows."),
    Id(kMain, MainIds::kCn1WidthSpin, "Line width of curve CN1, 1 to 5."),
    Id(kMain, MainIds::kCn2WidthSpin, "Line width of curve CN2, 1 to 5."),
    Id(kMain, MainIds::kCn3WidthSpin, "Line width of curve CN3, 1 to 5."),
    Id(kMain, MainIds::kCn4WidthSpin, "Line width of curve CN4, 1 to 5."),
    Id(kMain, MainIds::kCn1Max, "Max: the largest sample of CN1 in the plot."),
    Id(kMain, MainIds::kCn1Min, "Min: the smallest sample of CN1 in the plot."),
    Id(kMain, MainIds::kCn1Average, "Average: the mean of the samples of CN1 in the plot."),
    Id(kMain, MainIds::kCn2Max, "Max: the largest sample of CN2 in the plot."),
    Id(kMain, MainIds::kCn2Min, "Min: the smallest sample of CN2 in the plot."),
    Id(kMain, MainIds::kCn2Average, "Average: the mean of the samples of CN2 in the plot."),
    Id(kMain, MainIds::kCn3Max, "Max: the largest sample of CN3 in the plot."),
    Id(kMain, MainIds::kCn3Min, "Min: the smallest sample of CN3 in the plot."),
    Id(kMain, MainIds::kCn3Average, "Average: the mean of the samples of CN3 in the plot."),
    Id(kMain, MainIds::kCn4Max, "Max: the largest sample of CN4 in the plot."),
    Id(kMain, MainIds::kCn4Min, "Min: the smallest sample of CN4 in the plot."),
    Id(kMain, MainIds::kCn4Average, "Average: the mean of the samples of CN4 in the plot."),
    Id(kMain, MainIds::kPpEdit, "Pp: position loop gain."),
    Id(kMain, MainIds::kPdEdit, "Pd: position loop gain."),
    Id(kMain, MainIds::kPfEdit, "Pf: position loop gain."),
    Id(kMain, MainIds::kVpEdit, "Vp: velocity loop gain."),
    Id(kMain, MainIds::kViEdit, "Vi: velocity loop gain."),
    Id(kMain, MainIds::kVdEdit, "Vd: velocity loop gain."),
    Id(kMain, MainIds::kVfEdit, "Vf: velocity loop gain (\"Aff:\" on the Vel Loop page)."),
    Id(kMain, MainIds::kCdEdit, "Cd: current loop gain (\"Cp:\" on the Current Loop page)."),
    Id(kMain, MainIds::kCiEdit, "Ci: current loop gain."),
    Id(kMain, MainIds::kGainUpload, "UpLoad: read the nine gains from the drive into the boxes."),
    Id(kMain, MainIds::kMonitorTime, "Monitor: the time span the plot shows."),
    Id(kMain, MainIds::kSampleTime, "Sample: how often the monitored signals are read."),
    Id(kMain, MainIds::kDigitalRef, "Digital Ref.: this box has no function; nothing reads or sends it."),
    Id(kMain, MainIds::kPortState, "Port state: whether the serial port is open."),
    Id(kMain, MainIds::kLinkState, "Link state: whether the drive answers."),
    Id(kMain, MainIds::kParaUpload, "Para UpLoad: read every register, 0 to 164, from the drive."),
    Id(kMain, MainIds::kParaConfig, "Para Config: the loop and threshold parameters, page by page."),
    Id(kMain, MainIds::kSystemConfig, "System Config: encoder lines, electronic gear, control mode and inputs."),
    Id(kMain, MainIds::kMonitor, "Monitor: start or stop reading the chosen signals into the curves."),
    Id(kMain, MainIds::kPortControl, "Port Control: choose the serial port and baud rate, connect or disconnect."),
    Id(kMain, MainIds::kRunStatus, "Run Status: the drive's run state and fault lamps."),
    Id(kMain, MainIds::kExit, "Exit: close the program."),

    Id(kAbout, 1, "Close this window."),

    // Port Config.
    Id(kPortConfig, PortConfigIds::kPort, "Port: the serial port the drive is on."),
    Id(kPortConfig, PortConfigIds::kBaud, "Baud: the line's rate, taken from the list; a typed rate is not used."),
    Id(kPortConfig, PortConfigIds::kDataBits, "Data Bits: always 8; this box has no function."),
    Id(kPortConfig, PortConfigIds::kParity, "Patity: always none; this box has no function."),
    Id(kPortConfig, PortConfigIds::kStopBits, "Stop Bits: always 1; this box has no function."),
    Id(kPortConfig, PortConfigIds::kClosedLoopStep, "Motor type: no function."),
    Id(kPortConfig, PortConfigIds::kBrushServo, "Motor type: no function."),
    Id(kPortConfig, PortConfigIds::kBrushlessServo, "Motor type: no function."),
    Id(kPortConfig, PortConfigIds::kConnect, "Connect: open the port and check that the drive answers."),
    Id(kPortConfig, PortConfigIds::kDisconnect, "Disconnect: stop talking to the drive and close the port."),
    Id(kPortConfig, PortConfigIds::kLoadFromDriver, "Load From Driver: no function."),
    Id(kPortConfig, PortConfigIds::kLoadFromFile, "Load From File: no function."),
    Id(kPortConfig, PortConfigIds::kLinkState, "Link state: whether the drive answers."),
    Id(kPortConfig, PortConfigIds::kExit, "Exit: close this window; the link stays as it is."),

    // Parameter Config and its pages.
    Id(kParamConfig, ParamConfigIds::kTab, "The parameter pages; UpLoad and DownLoad act on the page shown."),
    Id(kParamConfig, ParamConfigIds::kUpload, "UpLoad: read the shown page's registers from the drive."),
    Id(kParamConfig, ParamConfigIds::kDownload, "DownLoad: write every box of the shown page to the drive."),
    Id(kParamConfig, ParamConfigIds::kExit, "Exit: close this window."),
    Id(kPosLoop, PosLoopIds::kPp, "Pp: position loop gain."),
    Id(kPosLoop, PosLoopIds::kPd, "Pd: position loop gain."),
    Id(kPosLoop, PosLoopIds::kPf, "Pf: position loop gain."),
    Id(kPosLoop, PosLoopIds::kPosFilter, "Pos Filtter: position loop filter setting."),
    Id(kPosLoop, PosLoopIds::kPosError, "Pos Error: position error setting (not the monitored signal)."),
    Id(kVelLoop, VelLoopIds::kVp, "Vp: velocity loop gain."),
    Id(kVelLoop, VelLoopIds::kVi, "Vi: velocity loop gain."),
    Id(kVelLoop, VelLoopIds::kVd, "Vd: velocity loop gain."),
    Id(kVelLoop, VelLoopIds::kAff, "Aff: velocity loop gain (\"Vf:\" on the main window)."),
    Id(kVelLoop, VelLoopIds::kVelFilter, "Vel Filtter: velocity loop filter setting."),
    Id(kVelLoop, VelLoopIds::kContinuousVel, "Continuous Vel: continuous velocity."),
    Id(kVelLoop, VelLoopIds::kVelLimit, "Vel Limit: velocity limit."),
    Id(kVelLoop, VelLoopIds::kAcc, "Acc: acceleration."),
    Id(kVelLoop, VelLoopIds::kDec, "Dec: deceleration."),
    Id(kCurrentLoop, CurrentLoopIds::kCp, "Cp: current loop gain (\"Cd:\" on the main window)."),
    Id(kCurrentLoop, CurrentLoopIds::kCi, "Ci: current loop gain."),
    Id(kCurrentLoop, CurrentLoopIds::kContinuousCurrent, "Continuous Current: continuous current."),
    Id(kCurrentLoop, CurrentLoopIds::kLimitCurrent, "Limit Current: current limit."),
    Id(kThreshold, ThresholdIds::kTempLimit, "Temp. Limit: temperature limit."),
    Id(kThreshold, ThresholdIds::kOverVoltageLimit, "Over  Voltage Limit: over-voltage limit."),
    Id(kThreshold, ThresholdIds::kUnderVoltageLimit, "Under Voltage Limit: under-voltage limit."),
    Id(kThreshold, ThresholdIds::kI2tLimit, "I2T Limit: I\u00b2t (overload) limit."),

    // System Config.
    Id(kSystemConfig, SystemConfigIds::kLine, "Line: encoder lines."),
    Id(kSystemConfig, SystemConfigIds::kMotor, "Motor: the motor type; not sent to the drive."),
    Id(kSystemConfig, SystemConfigIds::kGearNumerator, "Molecular: electronic gear numerator."),
    Id(kSystemConfig, SystemConfigIds::kGearDenominator, "Denominator: electronic gear denominator."),
    Id(kSystemConfig, SystemConfigIds::kPosControl,
       "Pos Control: position control.\nWith the input, sets the control mode word, register 6 (0x06)."),
    Id(kSystemConfig, SystemConfigIds::kVelControl,
       "Vel Control: velocity control.\nWith the input, sets the control mode word, register 6 (0x06)."),
    Id(kSystemConfig, SystemConfigIds::kTorqueControl,
       "Torque Control: torque control.\nWith the input, sets the control mode word, register 6 (0x06)."),
    Id(kSystemConfig, SystemConfigIds::kInput1,
       "Input 1: pulse input in Pos Control, analog input in Vel and Torque Control.\n"
       "Part of the control mode word, register 6 (0x06)."),
    Id(kSystemConfig, SystemConfigIds::kInput2,
       "Input 2: digital input.\nPart of the control mode word, register 6 (0x06)."),
    Id(kSystemConfig, SystemConfigIds::kInput3,
       "Input 3: ramp enable (not in Torque Control).\nPart of the control mode word, register 6 (0x06)."),
    Id(kSystemConfig, SystemConfigIds::kSignal1,
       "Singal 1: Pluse+Dir, Analog+CW or PWM %50, by the input.\nSets the signal mode word, register 7 (0x07)."),
    Id(kSystemConfig, SystemConfigIds::kSignal2,
       "Singal 2: Pluse+CW Dir, Analog+CCW or PWM inversion, by the input.\n"
       "Sets the signal mode word, register 7 (0x07)."),
    Id(kSystemConfig, SystemConfigIds::kSignal3,
       "Singal 3: Dipulse+Dir (pulse input only).\nSets the signal mode word, register 7 (0x07)."),
    Id(kSystemConfig, SystemConfigIds::kSignal4,
       "Singal 4: dipulse+CW Dir (pulse input only).\nSets the signal mode word, register 7 (0x07)."),
    Id(kSystemConfig, SystemConfigIds::kExternalControl,
       "Servo Control from outside the drive.\nBit 0 (0x01) of the servo flags word, register 8 (0x08), set."),
    Id(kSystemConfig, SystemConfigIds::kInternalControl,
       "Servo Control inside the drive.\nBit 0 (0x01) of the servo flags word, register 8 (0x08), clear."),
    Id(kSystemConfig, SystemConfigIds::kPosFilterEnable,
       "Position filter on or off.\nBit 1 (0x02) of the servo flags word, register 8 (0x08)."),
    Id(kSystemConfig, SystemConfigIds::kVelFilterEnable,
       "Velocity filter on or off.\nBit 2 (0x04) of the servo flags word, register 8 (0x08)."),
    Id(kSystemConfig, SystemConfigIds::kInputOffset, "Input Offset: analog input offset."),
    Id(kSystemConfig, SystemConfigIds::kSimCoefficient,
       "Simulation command weighted coefficient: weighting of the analog command."),
    Id(kSystemConfig, SystemConfigIds::kUpload, "UpLoad: read this window's registers from the drive."),
    Id(kSystemConfig, SystemConfigIds::kDownload, "DownLoad: write every setting of this window to the drive."),
    Id(kSystemConfig, SystemConfigIds::kExit, "Exit: close this window."),

    // Run Status: the run status word, register 129 (0x81), read twice a second.
    Id(kRunStatus, RunStatusIds::kRunLamp,
       "Run: green while the drive runs, red while it stands.\nBit 0 (0x0001) of the run status word, register 129 "
       "(0x81)."),
    Id(kRunStatus, RunStatusIds::kOverCurrentLamp,
       "Over Current: red on this fault.\nBit 1 (0x0002) of the run status word, register 129 (0x81)."),
    Id(kRunStatus, RunStatusIds::kOverVoltageLamp,
       "Over Voltage: red on this fault.\nBit 2 (0x0004) of the run status word, register 129 (0x81)."),
    Id(kRunStatus, RunStatusIds::kUnderVoltageLamp,
       "Under Voltage: red on this fault.\nBit 3 (0x0008) of the run status word, register 129 (0x81)."),
    Id(kRunStatus, RunStatusIds::kOverLoadLamp,
       "Over Load: red on this fault.\nBit 4 (0x0010) of the run status word, register 129 (0x81)."),
    Id(kRunStatus, RunStatusIds::kOverTempLamp,
       "Over Temp: red on this fault.\nBit 5 (0x0020) of the run status word, register 129 (0x81)."),
    Id(kRunStatus, RunStatusIds::kPosErrorLamp,
       "Pos Error: red on this fault.\nBit 6 (0x0040) of the run status word, register 129 (0x81)."),
    Id(kRunStatus, RunStatusIds::kEncoderErrorLamp,
       "Encoder Error: red on this fault.\nBit 7 (0x0080) of the run status word, register 129 (0x81)."),
    Named(kRunStatus, "statusWordText", "The whole run status word, register 129 (0x81), as last read."),
    Id(kRunStatus, RunStatusIds::kExit, "Exit: close this window."),

    // Progress window.
    Id(kProgress, ProgressIds::kCaptionLine, "What is being done."),
    Id(kProgress, ProgressIds::kStatusLine, "The step in progress."),
    Id(kProgress, ProgressIds::kProgressBar, "How far it has got."),
    Id(kProgress, ProgressIds::kCancel, "Cancel: stop this upload early."),

    // Compare with a parameter file.
    Id(kCompare, CompareIds::kSummary, "The file compared with the drive."),
    Id(kCompare, CompareIds::kTable, "Registers in which the drive differs from the file; check the rows to write."),
    Id(kCompare, CompareIds::kCheckAll, "Check every row."),
    Id(kCompare, CompareIds::kCheckNone, "Uncheck every row."),
    Id(kCompare, CompareIds::kWrite, "Write the file's values of the checked rows to the drive."),
    Id(kCompare, CompareIds::kClose, "Close without writing anything."),

    // Commissioning report.
    Id(kReport, ReportIds::kNotes, "Notes: what was done and checked; printed at the end of the report."),
    Id(kReport, ReportIds::kEngineer, "Engineer: who commissioned the drive; printed above the signature line."),
    Id(kReport, ReportIds::kReference,
       "Reference file: a parameter file to compare the drive with (optional).\n"
       "The report lists every register in which the drive differs from it."),
    Id(kReport, ReportIds::kBrowse, "Browse...: choose the reference parameter file."),
    Id(kReport, ReportIds::kFormatPdf, "PDF: a report to print and sign."),
    Id(kReport, ReportIds::kFormatJson, "JSON: the same report as one JSON document, for other programs."),
    Id(kReport, ReportIds::kSave,
       "Save...: choose the file, then read every register from the drive and save the report."),
    Id(kReport, ReportIds::kCancel, "Cancel: close without reading the drive or saving anything."),
};

// The register whose box the control is, or null.
const RegisterInfo* RegisterOf(const ControlTip& tip)
{
    // Entries found by name carry id 0 and are never looked up, so "statusWordText" gets null
    // here. For the others the answer rests with RegisterOfBox, and null means that the control is
    // not the box of one register.
    return tip.controlId != 0 ? RegisterOfBox(tip.form, tip.controlId) : nullptr;
}

// True for a main window control that has a register. The form has to be part of the test, because
// the parameter pages have gain boxes too: Pp exists under kMain and under kPosLoop, but a page's
// boxes are written by its DownLoad button, so the line about Enter would mislead there.
bool IsGainBox(const ControlTip& tip)
{
    // The string_view makes this a comparison of characters; two plain char pointers would be
    // compared by address.
    return std::string_view(tip.form) == kMain && RegisterOf(tip);
}

// The dialog a control belongs to: the nearest dialog above it.
const CDialog* OwnerDialog(const QWidget* control)
{
    // The search starts at the parent, not at the control itself. A dialog nested in another is
    // therefore owned by the outer one, while the controls inside it are owned by the nested one.
    for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        if (auto* dialog = qobject_cast<const CDialog*>(w))
            return dialog;
    }
    // Reached when no widget above the control is a CDialog; the null then differs from the
    // address of the dialog being treated, and ApplyControlTips skips the control.
    return nullptr;
}

// Returns the first entry of kTips that fits, or null. `form` is the object name of the dialog
// that owns the control, so the caller has to settle the owner first. The pointer refers to the
// static table and stays valid for the whole run.
const ControlTip* FindTip(const QString& form, const QWidget& control)
{
    // "controlId" is a property set on the widget. Without it the QVariant is invalid, and the
    // control can then be found only through an entry made with Named.
    const QVariant id = control.property("controlId");
    for (const ControlTip& tip : kTips) {
        if (form != QLatin1String(tip.form))
            continue;
        // Reads as: if the entry has an id, the control must have the same id; otherwise the
        // object names must agree. The conditional operator binds more loosely than &&, so the
        // validity test belongs to the id branch alone. An entry uses one way only: if its id does
        // not fit, the name is not tried. A control with controlId 2 in CompareDlg, for example,
        // passes over the kWrite entry (id 1) and stops at kClose.
        if (tip.controlId != 0 ? id.isValid() && id.toInt() == tip.controlId
                               : control.objectName() == QLatin1String(tip.objectName))
            return &tip;
    }
    // Many widgets end here, such as labels and the inner parts Qt builds for its composite
    // widgets; they keep whatever tooltip they have.
    return nullptr;
}

// The function handed to the dialog hook. The dialog's object name, its controls and their
// "controlId" properties must be set by the time it runs: matching reads them once, and a control
// added later gets no tip unless ApplyControlTips is called again.
void ApplyOnCreate(CDialog& dialog)
{
    ApplyControlTips(dialog);
}

}  // namespace

// A view of the static table, not a copy, so it stays valid for the whole run. The entries hold
// the bare texts; what the user sees comes from ControlTipText, which may add lines.
std::span<const ControlTip> ControlTips()
{
    return kTips;
}

// Builds the tip in a fixed order: the table's text, then the register's line, then the line about
// Enter. For the main window's Pp box with its register found, that is "Pp: position loop gain.",
// the text of RegisterBoxTipText on a new line, and the kGainEnter sentence. A control without a
// register gets the table's text alone.
QString ControlTipText(const ControlTip& tip)
{
    QString text = QString::fromUtf8(tip.text);
    // The line break is added only together with register text, so other tips do not end in an
    // empty line. Taking the details from the register's address keeps them out of kTips, where
    // they would have to be repeated by hand.
    if (const RegisterInfo* r = RegisterOf(tip))
        text += QLatin1Char('\n') + QString::fromStdString(RegisterBoxTipText(r->address));
    // Implies that the register line was added above, since IsGainBox also requires a register.
    if (IsGainBox(tip))
        text += QString::fromUtf8(kGainEnter);
    return text;
}

// Sets the tips of the controls that belong directly to this dialog. Calling it again is harmless
// to the result: the same entries are found and the same texts set. A dialog whose object name is
// not among the forms in kTips is walked without any change.
void ApplyControlTips(CDialog& dialog)
{
    const QString form = dialog.objectName();
    // findChildren searches the whole tree below the dialog, not just its direct children, so
    // controls inside group boxes are reached, and so are those of dialogs embedded in this one.
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        // Leaves out the controls of an embedded dialog. Their ids are meant for that dialog's own
        // form; looked up under this form, an id used in both would bring the wrong text. They get
        // their tips when the embedded dialog itself is passed in.
        if (OwnerDialog(control) != &dialog)
            continue;
        // Replaces a tooltip the control already had, so for a control listed in kTips the table
        // wins over a text set earlier. Controls without an entry are not touched.
        if (const ControlTip* tip = FindTip(form, *control))
            control->setToolTip(ControlTipText(*tip));
    }
}

// Called from InitAppResources, which runs again with each image loaded through LoadPng. It
// therefore has to stay cheap and repeatable: it only hands over the same function pointer and
// does no work on dialogs itself. The table is searched later, when the hook calls ApplyOnCreate.
void InstallControlTips()
{
    SetDialogCreatedHook(&ApplyOnCreate);
}
