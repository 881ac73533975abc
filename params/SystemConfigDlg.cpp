/*
 * Edits the system configuration registers: five number boxes, and three packed words spread over
 * radios and check boxes. Opening lays the register values the link already holds over the
 * template's state, OnUpload queues reads whose answers come in through OnMessage, and OnDownload
 * checks everything and then queues the writes. Each packed word has an origin that keeps the
 * drive's last value and whether the person has chosen since; the planning of the writes depends
 * on it. The line and gear values also live in fields, each with a held flag that tells a real 0
 * from a value not known.
 */
#include "params/SystemConfigDlg.h"

#include "link/DriveRegisters.h"
#include "link/RegisterTable.h"
#include "params/ParamsTexts.h"
#include "params/RegisterText.h"
#include "params/SystemConfigDlgIds.h"
#include "params/TabOrder.h"
#include "platform/core/MessageBox.h"
#include "ui_SystemConfigDlg.h"

#include <QAbstractButton>
#include <QComboBox>

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

using namespace SystemConfigIds;

namespace {

constexpr int kModeIds[3] = {kPosControl, kVelControl, kTorqueControl};  // indexed by ControlMode
// Indexed by input number 0 to 2, the same number that OnInputClicked and the unpacked control
// mode use.
constexpr int kInputIds[3] = {kInput1, kInput2, kInput3};
constexpr int kSignalIds[4] = {kSignal1, kSignal2, kSignal3, kSignal4};

QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace

CSystemConfigDlg::CSystemConfigDlg(IScreenLink& link, QWidget* parent)
    : CDialog(parent), m_link(link), m_ui(std::make_unique<Ui::SystemConfigDlg>())
{
    // Has to come first: the GetDlgItem lookups below need the controls it creates.
    m_ui->setupUi(this);
    m_cbMotor = qobject_cast<QComboBox*>(GetDlgItem(kMotor));
    for (ControlMode m : {ControlMode::Pos, ControlMode::Vel, ControlMode::Torque}) {
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(kModeIds[static_cast<int>(m)])))
            connect(b, &QAbstractButton::clicked, this, [this, m] { OnModeClicked(m); });
    }
    for (int i = 0; i < 3; ++i) {
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(kInputIds[i])))
            connect(b, &QAbstractButton::clicked, this, [this, i] { OnInputClicked(i); });
    }
    const std::pair<int, PackedWord> chooses[] = {
        {kSignal1, PackedWord::SignalMode},         {kSignal2, PackedWord::SignalMode},
        {kSignal3, PackedWord::SignalMode},         {kSignal4, PackedWord::SignalMode},
        {kExternalControl, PackedWord::ServoFlags}, {kInternalControl, PackedWord::ServoFlags},
        {kPosFilterEnable, PackedWord::ServoFlags}, {kVelFilterEnable, PackedWord::ServoFlags}};
    for (auto [id, word] : chooses) {
        // Qt emits clicked for a person's click but not for setChecked, so filling the controls
        // from the drive never marks a word as chosen.
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(b, &QAbstractButton::clicked, this, [this, w = word] { Origin(w).chosen = true; });
    }
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(kUpload)))
        connect(b, &QAbstractButton::clicked, this, [this] { OnUpload(); });
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(kDownload)))
        connect(b, &QAbstractButton::clicked, this, [this] { OnDownload(); });
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(kExit)))
        connect(b, &QAbstractButton::clicked, this, [this] { OnOK(); });
}

CSystemConfigDlg::~CSystemConfigDlg()
{
    // Called here rather than left to the base class, so that virtual calls during the teardown
    // still reach this class's OnDestroy and m_link can still be used.
    DestroyWindow();
}

void CSystemConfigDlg::Check(int id, bool checked)
{
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (!b)
        return;
    // An exclusive radio cannot be unchecked on its own; its group may end up
    // with none checked, as a native radio group can.
    const bool exclusive = b->autoExclusive();
    // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is off during
    // the change. With it off, checking a radio does not uncheck its auto-exclusive neighbours
    // either: callers have to give the state of each radio in the group.
    b->setAutoExclusive(false);
    b->setChecked(checked);
    b->setAutoExclusive(exclusive);
}

bool CSystemConfigDlg::IsChecked(int id) const
{
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return b && b->isChecked();
}

void CSystemConfigDlg::ShowItem(int id, bool shown)
{
    if (QWidget* w = GetDlgItem(id))
        w->setVisible(shown);
}

// Builds the display in layers: the template's state first, then whatever registers the link
// already knows. The packed words must come after SetState and the label calls, which would
// otherwise overwrite the drive's choices.
bool CSystemConfigDlg::OnInitDialog()
{
    if (m_cbMotor)
        m_cbMotor->setCurrentIndex(0);

    // Every opening starts from the template: servo radios, filter boxes and
    // the two analog boxes empty; Pos Control, input 1 and signal 1 checked.
    SystemConfigState s;
    s.mode[static_cast<size_t>(ControlMode::Pos)] = true;
    s.input[::kInputRadio1] = true;
    s.signal[::kSignalRadio1] = true;
    SetState(s);
    // SetState leaves the two servo radios alone, so they are cleared here; neither is checked
    // until the servo flags are known.
    Check(kExternalControl, false);
    Check(kInternalControl, false);

    SetInputLabels(ControlMode::Pos);
    SetSignalSet(SignalSet::Pulse);
    // Replaces the label SetSignalSet has just given this radio; the short text lasts until
    // SetSignalSet next runs with the Pulse set.
    SetDlgItemText(kSignal3, Text(kSignalDipulseShort));
    BoxesFromImage();
    PackedWordsFromImage();
    return true;
}

void CSystemConfigDlg::PackedWordsFromImage()
{
    // Forgets the drive values and clicks of an earlier opening, so the radios checked by the
    // template count neither as the drive's setting nor as the person's choice.
    m_origin = {};
    // 6 before 7: the control mode chooses the labels the signal word selects among.
    for (int address : {kRegControlMode, kRegSignalMode, kRegServoFlags})
        if (m_link.RegisterKnown(address))
            ShowPackedWord(address, m_link.RegisterImage(address));
}

// Fills the five number boxes from the link's stored register values. An unknown register keeps
// its old field value, but its cleared held flag makes the box empty. Input offset and sim
// coefficient have no field: their box text is the only copy the dialog keeps.
void CSystemConfigDlg::BoxesFromImage()
{
    const struct {
        int address;
        int32_t* field;
        bool* held;
    } bound[] = {{kRegLine, &m_nLine, &m_bLineHeld},
                 {kRegGearNumerator, &m_nGearNum, &m_bGearNumHeld},
                 {kRegGearDenominator, &m_nGearDen, &m_bGearDenHeld}};
    for (const auto& b : bound) {
        *b.held = m_link.RegisterKnown(b.address);
        if (*b.held)
            *b.field = m_link.RegisterImage(b.address);
    }
    FieldsToBoxes();
    for (auto [address, boxId] :
         {std::pair{kRegInputOffset, kInputOffset}, std::pair{kRegSimCoefficient, kSimCoefficient}})
        SetDlgItemText(boxId,
                       m_link.RegisterKnown(address) ? QString::number(m_link.RegisterImage(address)) : QString());
}

void CSystemConfigDlg::OnDestroy()
{
    // OnUpload gave the link this window's handle; it must not stay there once the window is gone.
    m_link.SetTargetWindow(0);
}

void CSystemConfigDlg::FieldsToBoxes()
{
    // A held 0 shows as "0" and an unknown value as an empty box. The difference matters in
    // OnDownload, where an empty box refuses the whole download.
    auto shown = [](bool held, int32_t value) { return held ? QString::number(value) : QString(); };
    SetDlgItemText(kLine, shown(m_bLineHeld, m_nLine));
    SetDlgItemText(kGearDenominator, shown(m_bGearDenHeld, m_nGearDen));
    SetDlgItemText(kGearNumerator, shown(m_bGearNumHeld, m_nGearNum));
}

// Reads the controls as they stand; a control that is missing counts as unchecked. The Internal
// radio is not read, so externalControl is false both when Internal is checked and when neither
// servo radio is.
SystemConfigState CSystemConfigDlg::State() const
{
    SystemConfigState s;
    for (int i = 0; i < 3; ++i) {
        s.mode[static_cast<size_t>(i)] = IsChecked(kModeIds[i]);
        s.input[static_cast<size_t>(i)] = IsChecked(kInputIds[i]);
    }
    for (int i = 0; i < 4; ++i)
        s.signal[static_cast<size_t>(i)] = IsChecked(kSignalIds[i]);
    s.externalControl = IsChecked(kExternalControl);
    s.posFilter = IsChecked(kPosFilterEnable);
    s.velFilter = IsChecked(kVelFilterEnable);
    return s;
}

// Shows a whole state but leaves the servo radios to the caller. Going from Pos to Vel, the first
// pass unchecks Pos and Torque and the second checks Vel. A group whose entries are all false ends
// with none checked, which is how an unknown code is shown.
void CSystemConfigDlg::SetState(const SystemConfigState& s)
{
    // Unchecks first, so that an exclusive group never unchecks the one just set.
    for (int pass = 0; pass < 2; ++pass) {
        const bool on = pass == 1;
        for (int i = 0; i < 3; ++i) {
            if (s.mode[static_cast<size_t>(i)] == on)
                Check(kModeIds[i], on);
            if (s.input[static_cast<size_t>(i)] == on)
                Check(kInputIds[i], on);
        }
        for (int i = 0; i < 4; ++i)
            if (s.signal[static_cast<size_t>(i)] == on)
                Check(kSignalIds[i], on);
    }
    Check(kPosFilterEnable, s.posFilter);
    Check(kVelFilterEnable, s.velFilter);
}

void CSystemConfigDlg::SetInputLabels(ControlMode mode)
{
    SetDlgItemText(kInput1, Text(mode == ControlMode::Pos ? kInputPulse : kInputAnalog));
    SetDlgItemText(kInput2, Text(kInputDigital));
    SetDlgItemText(kInput3, Text(kInputRamp));
    ShowItem(kInput1, true);
    ShowItem(kInput2, true);
    // Torque offers no ramp input. Hiding the radio does not uncheck it; the checked state is the
    // caller's to set.
    ShowItem(kInput3, mode != ControlMode::Torque);
}

// Relabels and shows the radios a set uses, without touching which one is checked. Analog and Pwm
// use two radios, so the third and fourth are hidden and keep their old text.
void CSystemConfigDlg::SetSignalSet(SignalSet set)
{
    switch (set) {
    case SignalSet::Pulse:
        SetDlgItemText(kSignal1, Text(kSignalPulseDir));
        SetDlgItemText(kSignal2, Text(kSignalPulseCwDir));
        SetDlgItemText(kSignal3, Text(kSignalDipulseDir));
        SetDlgItemText(kSignal4, Text(kSignalDipulseCwDir));
        break;
    case SignalSet::Analog:
        SetDlgItemText(kSignal1, Text(kSignalAnalogCw));
        SetDlgItemText(kSignal2, Text(kSignalAnalogCcw));
        break;
    case SignalSet::Pwm:
        SetDlgItemText(kSignal1, Text(kSignalPwm50));
        SetDlgItemText(kSignal2, Text(kSignalPwmInversion));
        break;
    case SignalSet::None:
        break;
    }
    ShowItem(kSignal1, set != SignalSet::None);
    ShowItem(kSignal2, set != SignalSet::None);
    ShowItem(kSignal3, set == SignalSet::Pulse);
    ShowItem(kSignal4, set == SignalSet::Pulse);
}

// Marks the control mode word as the person's choice, then lets ApplyModeClick adjust the state
// read from the controls. The signal set is taken from the adjusted state, not from what was
// checked before the click.
void CSystemConfigDlg::OnModeClicked(ControlMode mode)
{
    Origin(PackedWord::ControlMode).chosen = true;
    SystemConfigState s = State();
    ApplyModeClick(mode, s);
    SetState(s);
    SetInputLabels(mode);
    SetSignalSet(SignalSetAfterModeClick(mode, s.input[::kInputRadio1]));
}

void CSystemConfigDlg::OnInputClicked(int input)
{
    // Mode and input share one packed word, so an input click marks the control mode word as
    // chosen.
    Origin(PackedWord::ControlMode).chosen = true;
    SetSignalSet(SignalSetAfterInputClick(input, IsChecked(kPosControl)));
}

void CSystemConfigDlg::OnUpload()
{
    // The target is set before the reads are queued, so the answers are sent to this window.
    m_link.SetTargetWindow(GetSafeHwnd());
    m_link.QueueReads(kGroupSystemConfig);
}

namespace {

// One line for each unset word under a common heading. No unset words give an empty string, which
// OnDownload takes as nothing to report.
std::string UnsetSettingsText(const std::vector<PackedWord>& unset)
{
    if (unset.empty())
        return {};
    std::string text = kUnsetSettingsHead;
    for (PackedWord word : unset) {
        text += "\n";
        text += word == PackedWord::ControlMode  ? kUnsetControlMode
                : word == PackedWord::SignalMode ? kUnsetSignalMode
                                                 : kUnsetServoFlags;
    }
    return text;
}

}  // namespace

// Writes everything or nothing: the boxes and the packed words are all checked before a field
// changes or a write is queued, and the reasons for a refusal are gathered into one message.
void CSystemConfigDlg::OnDownload()
{
    const std::span<const ScreenBox> labelled = BoxesOn(RegisterScreen::SystemConfig);
    std::vector<int> boxIds;
    for (const ScreenBox& b : labelled)
        boxIds.push_back(b.boxId);
    std::vector<BoxText> boxes;
    // The boxes are collected in tab order, so the message can name the bad ones in the order the
    // person moves through them. The lookup relies on InTabOrder returning only ids it was given.
    for (int id : InTabOrder(*this, boxIds)) {
        const auto entry =
            std::find_if(labelled.begin(), labelled.end(), [id](const ScreenBox& b) { return b.boxId == id; });
        boxes.push_back({entry->label, GetDlgItemText(id).toStdString()});
    }
    const SystemConfigState s = State();
    const PackedWrites packed = PlanPackedWrites(s, Origin(PackedWord::ControlMode), Origin(PackedWord::SignalMode),
                                                 Origin(PackedWord::ServoFlags));
    // One message for everything that stands in the way.
    std::string refusal = BadBoxesMessage(boxes);
    // The "nothing written" prefix is added only when this is the first part of the message; after
    // a box message a blank line separates the two.
    if (const std::string unset = UnsetSettingsText(packed.unset); !unset.empty())
        refusal += refusal.empty() ? kNothingWrittenPrefix + unset : "\n\n" + unset;
    if (packed.noCode)
        refusal += refusal.empty() ? std::string(kNoControlModeCodeText) : std::string("\n\n") + kNoControlModeCodeText;
    if (!refusal.empty()) {
        ShowMessageBox(refusal);
        return;
    }
    // Dereferences without a test, because an empty refusal means each listed box parsed. This
    // holds only while BoxesOn lists every box read below; a box added here must be in that list
    // too.
    auto value = [&](int id) { return *ParseRegisterText(GetDlgItemText(id).toStdString()); };
    m_nLine = value(kLine);
    m_nGearDen = value(kGearDenominator);
    m_nGearNum = value(kGearNumerator);
    m_bLineHeld = m_bGearDenHeld = m_bGearNumHeld = true;
    const std::pair<int, std::optional<int32_t>> registerValues[] = {{kRegLine, m_nLine},
                                                                     {kRegGearNumerator, m_nGearNum},
                                                                     {kRegGearDenominator, m_nGearDen},
                                                                     {kRegControlMode, packed.controlMode},
                                                                     {kRegSignalMode, packed.signalMode},
                                                                     {kRegServoFlags, packed.servoFlags},
                                                                     {kRegInputOffset, value(kInputOffset)},
                                                                     {kRegSimCoefficient, value(kSimCoefficient)}};
    std::vector<std::pair<int, int>> writes;
    // The group decides both which registers are written and in what order. An address missing
    // from registerValues stops a debug build at the assertion and is skipped where assertions are
    // off.
    for (int address : kGroupSystemConfig) {  // in the group's order
        const auto held = std::find_if(std::begin(registerValues), std::end(registerValues),
                                       [address](const auto& r) { return r.first == address; });
        Q_ASSERT(held != std::end(registerValues));
        // A word of the drive the controls do not show stays as it is.
        if (held != std::end(registerValues) && held->second)
            writes.emplace_back(address, *held->second);
    }
    m_link.QueueWrites(writes);
}

// The address travels in wParam and the value in lParam; the cast to int32_t keeps negative values
// negative. Other messages return 0 and go no further.
LRESULT CSystemConfigDlg::OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_REG_VALUE)
        return OnRegValue(static_cast<int>(wParam), static_cast<int32_t>(lParam));
    return 0;
}

// Shows one packed word from the drive and records it in its origin. For the mode and signal words
// the drive's value also ends the person's choice, so a click made before the answer no longer
// counts. Both the opening and each answer to a read come through here.
void CSystemConfigDlg::ShowPackedWord(int address, int32_t value)
{
    switch (address) {
    case kRegControlMode:
        Origin(PackedWord::ControlMode) = {value, false};
        if (const auto meaning = UnpackControlMode(value)) {
            SystemConfigState s = State();
            s.mode = {};
            s.mode[static_cast<size_t>(meaning->mode)] = true;
            s.input = {};
            s.input[static_cast<size_t>(meaning->input)] = true;
            SetState(s);
            SetInputLabels(meaning->mode);
            // The code itself names the signal set, so labels and visible radios follow the
            // drive's word rather than the click rules.
            SetSignalSet(meaning->signalSet);
        } else {
            // A code the tables do not know: no mode or input is shown as the drive's.
            SystemConfigState s = State();
            s.mode = {};
            s.input = {};
            SetState(s);
        }
        break;
    case kRegSignalMode: {
        Origin(PackedWord::SignalMode) = {value, false};
        SystemConfigState s = State();
        s.signal = {};
        // With no radio for the code, the cleared array leaves all four signal radios unchecked.
        if (const auto signal = UnpackSignalMode(value))
            s.signal[static_cast<size_t>(*signal)] = true;
        SetState(s);
        break;
    }
    case kRegServoFlags: {
        // A clear filter bit leaves its box as it is: a box the person
        // checked stays theirs, so the word stays chosen if it was.
        Origin(PackedWord::ServoFlags).drive = value;
        SystemConfigState s = State();
        // Starts from the current controls, so a filter box already checked survives a word whose
        // bit is clear.
        UnpackServoFlags(value, s);
        SetState(s);
        // The pair is set to opposite states, so exactly one servo radio is checked once the word
        // is known.
        Check(kExternalControl, s.externalControl);
        Check(kInternalControl, !s.externalControl);
        break;
    }
    default:
        break;
    }
}

LRESULT CSystemConfigDlg::OnRegValue(int address, int32_t value)
{
    switch (address) {
    case kRegLine:
        m_nLine = value;
        m_bLineHeld = true;
        break;
    case kRegGearNumerator:
        m_nGearNum = value;
        m_bGearNumHeld = true;
        break;
    case kRegGearDenominator:
        m_nGearDen = value;
        m_bGearDenHeld = true;
        break;
    case kRegControlMode:
    case kRegSignalMode:
    case kRegServoFlags:
        ShowPackedWord(address, value);
        break;
    case kRegInputOffset:
        SetDlgItemText(kInputOffset, QString::number(value));
        break;
    case kRegSimCoefficient:
        SetDlgItemText(kSimCoefficient, QString::number(value));
        break;
    default:
        break;
    }
    // Redraws the line and gear boxes after each answer, whichever register it was for. The fields
    // take typed text only in OnDownload, so until then the boxes go back to the held values.
    FieldsToBoxes();
    return 0;
}
