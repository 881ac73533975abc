// The System Config dialog against a recording link: the opening state, the
// label sets of the clicks, packing on DownLoad, unpacking of what is read
// back, and the refusals (bad boxes, a combination without a code).
#include "GuiTestSupport.h"
#include "link/DriveRegisters.h"
#include "params/SystemConfigDlg.h"
#include "params/SystemConfigDlgIds.h"
#include "support/FakeScreenLink.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace SystemConfigIds;

// Drives the dialog the way a person would, with mouse clicks and key presses on its real widgets,
// and judges it by what reaches the link. Drive values enter by two paths: from the link's image
// when the window is created, or through OnRegValue while it is open. They leave by one, the
// DownLoad button, whose writes the fake link records and Download hands back. A refused DownLoad
// leaves no writes and one more text in the message recorder. Tests that need other image contents
// set them first and then call Reopen, because SetUp has already opened the dialog once.
class SystemConfigDlgTest : public ::testing::Test {
protected:
    // The application has to exist before the fixture object does: m_dlg is a widget built as a
    // member, so it is constructed before SetUp runs, and Qt allows no widget without a
    // QApplication.
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(m_dlg.Create());
        m_dlg.show();
    }
    // Closes the dialog and opens it again (on the image as it now stands).
    void Reopen()
    {
        m_dlg.DestroyWindow();
        ASSERT_TRUE(m_dlg.Create());
        m_dlg.show();
    }
    void TearDown() override { m_dlg.DestroyWindow(); }

    QAbstractButton* Button(int id) const { return qobject_cast<QAbstractButton*>(m_dlg.GetDlgItem(id)); }
    // A failed ASSERT here leaves only this helper, not the test that called it, so the test goes
    // on with the click not made. The id is printed to tell which control was missing.
    void Click(int id)
    {
        ASSERT_NE(Button(id), nullptr) << id;
        // On the indicator: a radio takes clicks on its indicator and text only.
        QTest::mouseClick(Button(id), Qt::LeftButton, {}, QPoint(6, Button(id)->height() / 2));
    }
    // A control that is missing, or is not a button, reads as unchecked.
    bool Checked(int id) const { return Button(id) && Button(id)->isChecked(); }
    // isVisible is true only while the dialog itself is shown too, which is why SetUp and Reopen
    // call show(). Without it Labels would give "-" for all seven radios.
    bool Shown(int id) const { return m_dlg.GetDlgItem(id) && m_dlg.GetDlgItem(id)->isVisible(); }
    QString Text(int id) const { return m_dlg.GetDlgItemText(id); }
    // Replaces the text instead of adding to it, and sends real key events, so the box handles the
    // input as it does a person's. Nothing reaches the link until DownLoad is clicked.
    void Type(int id, const QString& text)
    {
        auto* box = qobject_cast<QLineEdit*>(m_dlg.GetDlgItem(id));
        ASSERT_NE(box, nullptr) << id;
        box->clear();
        QTest::keyClicks(box, text);
    }
    // The labels of input 1 to 3 and signal 1 to 4, "-" for a hidden radio.
    QStringList Labels() const
    {
        QStringList out;
        for (int id : {kInput1, kInput2, kInput3, kSignal1, kSignal2, kSignal3, kSignal4})
            out << (Shown(id) ? Text(id) : QStringLiteral("-"));
        return out;
    }
    // Clears the recorded operations first, so the result holds the writes of this click alone. An
    // empty result is how the tests recognise a refusal.
    std::vector<QueuedOp> Download()
    {
        m_link.ops.clear();
        Click(kDownload);
        return m_link.Writes();
    }
    // Gives the value of the first write to the address, or -1 when there is none. The two cannot
    // be confused as long as writes carry unsigned 16-bit words: a register value of -1 would
    // appear as 65535.
    int WrittenTo(const std::vector<QueuedOp>& writes, int address) const
    {
        for (const QueuedOp& w : writes)
            if (w.address == address)
                return w.value;
        return -1;
    }
    // Kept apart from FillBoxes for tests that set Line and the gear boxes themselves and would
    // lose those values to it.
    void FillAnalogBoxes()
    {
        Type(kInputOffset, "-5");
        Type(kSimCoefficient, "100");
    }
    // All five boxes, as a person who never pressed UpLoad has to.
    void FillBoxes()
    {
        Type(kLine, "4000");
        Type(kGearNumerator, "1");
        Type(kGearDenominator, "2");
        FillAnalogBoxes();
    }

    // Keeps the message texts of the whole test in order, so the tests compare counts (1, 2, 3) or
    // look at the newest text.
    guitest::MessageBoxRecorder m_boxes;
    FakeScreenLink m_link;
    // Declared after m_link because it is built on a reference to it; members are destroyed in
    // reverse order, so the link outlives the dialog.
    CSystemConfigDlg m_dlg{m_link};
};

TEST_F(SystemConfigDlgTest, OpensInPosControlWithTheTemplatesState)
{
    EXPECT_EQ(m_dlg.windowTitle(), "System Config");
    EXPECT_TRUE(Checked(kPosControl));
    EXPECT_TRUE(Checked(kInput1));
    EXPECT_TRUE(Checked(kSignal1));
    for (int id : {kVelControl, kTorqueControl, kInput2, kInput3, kSignal2, kSignal3, kSignal4, kExternalControl,
                   kInternalControl, kPosFilterEnable, kVelFilterEnable})
        EXPECT_FALSE(Checked(id)) << id;
    // The third signal reads "Dipulse" on opening but "Dipulse+Dir" once clicks lead back to the
    // same mode and input (see the next test), so the two expectations cannot share one list.
    EXPECT_EQ(Labels(), (QStringList{"Pluse", "Digital", "Ramp enable", "Pluse+Dir", "Pluse+CW Dir", "Dipulse",
                                     "dipulse+CW Dir"}));
    EXPECT_EQ(Text(kInputOffset), "");
    EXPECT_EQ(Text(kSimCoefficient), "");
    for (int id : {kLine, kGearNumerator, kGearDenominator})
        EXPECT_EQ(Text(id), "") << "the drive never sent it: " << id;
    ASSERT_NE(m_dlg.m_cbMotor, nullptr);
    EXPECT_FALSE(m_dlg.m_cbMotor->isEnabled());
    EXPECT_EQ(m_dlg.m_cbMotor->currentText(), "DC Motor");
    EXPECT_EQ(m_link.target, 0u) << "opening leaves the target alone";
    EXPECT_EQ(Text(kUpload), "UpLoad");
    EXPECT_EQ(Text(kDownload), "DownLoad");
}

TEST_F(SystemConfigDlgTest, ClicksChooseTheLabelSets)
{
    // The steps build on each other: each click starts from the state the one before left. kInput2
    // therefore stands twice with different labels, first under Vel Control and at the end under
    // Torque Control, where the third input is hidden. Reordering the rows changes what they
    // should expect.
    const struct {
        int click;
        QStringList labels;
    } steps[] = {
        {kVelControl, {"Analog", "Digital", "Ramp enable", "Analog+CW", "Analog+CCW", "-", "-"}},
        {kInput2, {"Analog", "Digital", "Ramp enable", "PWM %50", "PWM inversion", "-", "-"}},
        {kInput3, {"Analog", "Digital", "Ramp enable", "-", "-", "-", "-"}},
        {kPosControl, {"Pluse", "Digital", "Ramp enable", "-", "-", "-", "-"}},
        {kInput1, {"Pluse", "Digital", "Ramp enable", "Pluse+Dir", "Pluse+CW Dir", "Dipulse+Dir", "dipulse+CW Dir"}},
        {kTorqueControl, {"Analog", "Digital", "-", "Analog+CW", "Analog+CCW", "-", "-"}},
        {kInput2, {"Analog", "Digital", "-", "PWM %50", "PWM inversion", "-", "-"}},
    };
    for (const auto& s : steps) {
        Click(s.click);
        EXPECT_EQ(Labels(), s.labels) << "after a click on " << s.click;
    }
    EXPECT_TRUE(Checked(kSignal1)) << "relabelling never moves a check";
}

TEST_F(SystemConfigDlgTest, TorqueWithRampEnableCheckedMovesTheCheckToInput1)
{
    // Torque Control has no "Ramp enable", so the check on input 3 would otherwise sit on a hidden
    // radio. It moves to input 1, and the signal labels follow to the analog set.
    Click(kVelControl);
    Click(kInput3);
    Click(kTorqueControl);
    EXPECT_TRUE(Checked(kInput1));
    EXPECT_FALSE(Checked(kInput3));
    EXPECT_EQ(Labels()[3], "Analog+CW");
    FillBoxes();
    // Signal 1 is checked already, but a click on it counts as choosing it. Without this click and
    // the next, the DownLoad would be refused, since the drive has sent neither the signal word
    // nor the servo word.
    Click(kSignal1);
    Click(kInternalControl);
    EXPECT_EQ(WrittenTo(Download(), kRegControlMode), ControlModeCode::kTorqueAnalog);
}

TEST_F(SystemConfigDlgTest, DownLoadPacksAndWritesAllEightInOrder)
{
    // This has to come before the typing: every notice refreshes Line and the two gear boxes from
    // their fields and would wipe out typed text that no DownLoad has stored yet.
    m_dlg.OnRegValue(kRegLine, 2500);
    Type(kGearNumerator, "3");
    Type(kGearDenominator, "-7");
    Click(kVelControl);
    Click(kInput3);  // signal 1 stays checked, hidden
    Click(kExternalControl);
    Click(kVelFilterEnable);
    FillAnalogBoxes();
    const std::vector<QueuedOp> writes = Download();
    std::vector<int> order;
    for (const QueuedOp& w : writes)
        order.push_back(w.address);
    EXPECT_EQ(order, std::vector<int>(kGroupSystemConfig.begin(), kGroupSystemConfig.end()));
    EXPECT_EQ(WrittenTo(writes, kRegLine), 2500);
    EXPECT_EQ(WrittenTo(writes, kRegGearNumerator), 3);
    // Negative numbers go out as 16-bit two's complement: -7 is 65536 - 7 = 65529, or 0xFFF9. The
    // offset -5 below becomes 0xFFFB in the same way.
    EXPECT_EQ(WrittenTo(writes, kRegGearDenominator), 0xFFF9);
    EXPECT_EQ(WrittenTo(writes, kRegControlMode), 132);
    EXPECT_EQ(WrittenTo(writes, kRegSignalMode), 8);
    EXPECT_EQ(WrittenTo(writes, kRegServoFlags), kServoFlagExternalControl | kServoFlagVelFilter);
    EXPECT_EQ(WrittenTo(writes, kRegInputOffset), 0xFFFB);
    EXPECT_EQ(WrittenTo(writes, kRegSimCoefficient), 100);
    // An accepted DownLoad also stores the typed numbers in the bound fields, with their sign: -7
    // here, not 0xFFF9.
    EXPECT_EQ(m_dlg.m_nGearNum, 3);
    EXPECT_EQ(m_dlg.m_nGearDen, -7);
}

TEST_F(SystemConfigDlgTest, VelRampWithPwmInversionPacks132And16)
{
    Click(kVelControl);
    Click(kInput2);
    Click(kSignal2);  // "PWM inversion"
    // The signal word keeps the meaning the check had while it was visible. Signal 2 stands for 4
    // under the analog labels and 16 under the PWM ones; going from input 2 to input 3 must still
    // give 16, although the radio is now hidden.
    Click(kInput3);   // hides the signals, keeps the check
    Click(kInternalControl);
    FillBoxes();
    const auto writes = Download();
    EXPECT_EQ(WrittenTo(writes, kRegControlMode), 132);
    EXPECT_EQ(WrittenTo(writes, kRegSignalMode), 16);
}

TEST_F(SystemConfigDlgTest, ReadBackUnpacksIntoTheControls)
{
    m_dlg.OnRegValue(kRegControlMode, 12);
    EXPECT_TRUE(Checked(kVelControl));
    EXPECT_FALSE(Checked(kPosControl));
    EXPECT_TRUE(Checked(kInput1));
    EXPECT_EQ(Labels(), (QStringList{"Analog", "Digital", "Ramp enable", "Analog+CW", "Analog+CCW", "-", "-"}));

    m_dlg.OnRegValue(kRegSignalMode, 4);
    EXPECT_TRUE(Checked(kSignal2));
    // Only the low byte decides here: 0x0108 has 0x08 in it, the code of signal 1 under the analog
    // labels, and the high byte does not prevent the match.
    m_dlg.OnRegValue(kRegSignalMode, 0x0108);
    EXPECT_TRUE(Checked(kSignal1));
    EXPECT_FALSE(Checked(kSignal2));
    m_dlg.OnRegValue(kRegSignalMode, 0x55);  // not a code: no signal is shown as the drive's
    for (int id : {kSignal1, kSignal2, kSignal3, kSignal4})
        EXPECT_FALSE(Checked(id)) << id;
    m_dlg.OnRegValue(kRegControlMode, 77);  // nor a control mode
    for (int id : {kPosControl, kVelControl, kTorqueControl, kInput1, kInput2, kInput3})
        EXPECT_FALSE(Checked(id)) << id;
    EXPECT_EQ(Labels()[0], "Analog") << "the labels stay";

    // A known code after an unknown one has to bring the checks back from a state where no mode or
    // input radio is checked.
    m_dlg.OnRegValue(kRegControlMode, ControlModeCode::kTorqueDigital);
    EXPECT_TRUE(Checked(kTorqueControl));
    EXPECT_TRUE(Checked(kInput2));
    EXPECT_FALSE(Shown(kInput3));
    EXPECT_EQ(Labels()[3], "PWM %50");

    Click(kPosFilterEnable);
    m_dlg.OnRegValue(kRegServoFlags, 0);
    EXPECT_TRUE(Checked(kPosFilterEnable)) << "a clear bit leaves the box as it is";
    EXPECT_TRUE(Checked(kInternalControl));
    m_dlg.OnRegValue(kRegServoFlags, kServoFlagExternalControl | kServoFlagVelFilter);
    EXPECT_TRUE(Checked(kExternalControl));
    EXPECT_FALSE(Checked(kInternalControl));
    EXPECT_TRUE(Checked(kVelFilterEnable));

    m_dlg.OnRegValue(kRegInputOffset, -300);
    m_dlg.OnRegValue(kRegSimCoefficient, 50);
    EXPECT_EQ(Text(kInputOffset), "-300");
    EXPECT_EQ(Text(kSimCoefficient), "50");

    // Every notice refreshes the three bound boxes from their fields.
    m_dlg.OnRegValue(kRegGearNumerator, 4);
    // Typed but never downloaded, so the field behind the box does not hold it. The notice below
    // is for an unrelated register and still replaces the text with the field's state, which is
    // empty for Line.
    Type(kLine, "9999");
    m_dlg.OnRegValue(kRegPp, 1);
    EXPECT_EQ(Text(kLine), "") << "the drive never sent it";
    EXPECT_EQ(Text(kGearNumerator), "4");
}

TEST_F(SystemConfigDlgTest, UpLoadTakesTheTargetAndReadsTheGroup)
{
    Click(kUpload);
    EXPECT_EQ(m_link.target, m_dlg.GetSafeHwnd());
    EXPECT_EQ(m_link.Reads(), std::vector<int>(kGroupSystemConfig.begin(), kGroupSystemConfig.end()));
    // TearDown destroys the window once more after this, so DestroyWindow has to accept a second
    // call.
    m_dlg.DestroyWindow();
    EXPECT_EQ(m_link.target, 0u) << "closing leaves no target until the main window takes it back";
}

TEST_F(SystemConfigDlgTest, RefusesBadBoxesAndCombinationsWithoutACode)
{
    // Right after opening the analog boxes are empty: an empty box is not 0.
    EXPECT_TRUE(Download().empty());
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_NE(m_boxes.Texts()[0].find("Input Offset: \"\""), std::string::npos) << m_boxes.Texts()[0];
    EXPECT_NE(m_boxes.Texts()[0].find("Simulation command weighted coefficient: \"\""), std::string::npos);

    FillAnalogBoxes();
    // 70000 is a number but does not fit a 16-bit register, whose largest word is 65535; "x" is no
    // number at all. Both are refused in one message.
    Type(kGearDenominator, "70000");
    Type(kLine, "x");
    EXPECT_TRUE(Download().empty());
    ASSERT_EQ(m_boxes.Texts().size(), 2u);
    EXPECT_NE(m_boxes.Texts()[1].find("Denominator: \"70000\""), std::string::npos) << m_boxes.Texts()[1];
    EXPECT_NE(m_boxes.Texts()[1].find("Line: \"x\""), std::string::npos);
    // The refused text did not reach the field, which still has its starting 0.
    EXPECT_EQ(m_dlg.m_nGearDen, 0);

    Type(kGearDenominator, "1");
    Type(kGearNumerator, "1");
    Type(kLine, "1000");
    // These two clicks count as choosing the mode and servo groups, so the refusal below is about
    // the missing code and not about words the drive never sent.
    Click(kPosControl);
    Click(kInternalControl);
    // No input radio checked: there is no code for that.
    for (int id : {kInput1, kInput2, kInput3}) {
        // Qt does not let the checked button of an auto-exclusive group be unchecked by
        // setChecked(false), so exclusivity has to go first. No click can produce this state.
        Button(id)->setAutoExclusive(false);
        Button(id)->setChecked(false);
    }
    EXPECT_TRUE(Download().empty());
    ASSERT_EQ(m_boxes.Texts().size(), 3u);
    EXPECT_NE(m_boxes.Texts()[2].find("no code"), std::string::npos) << m_boxes.Texts()[2];

    Button(kInput2)->setChecked(true);  // "Pos Control" with "Digital": no signal to choose
    // All eight registers are written although the signal word was neither sent nor chosen: with
    // no signal on offer, that group is not held against the person.
    EXPECT_EQ(Download().size(), kGroupSystemConfig.size());
}

// What the drive sent before the dialog opened (a full upload, or an upload
// of an earlier opening) is what the dialog opens with; a DownLoad with
// nothing touched writes back what the drive holds.
TEST_F(SystemConfigDlgTest, OpensWithWhatTheImageKnows)
{
    const int servo = kServoFlagExternalControl | kServoFlagPosFilter;
    const std::pair<int, int16_t> image[] = {{kRegLine, 2500},          {kRegGearNumerator, 3},
                                             {kRegGearDenominator, -7}, {kRegControlMode, ControlModeCode::kVelAnalog},
                                             {kRegSignalMode, 4},       {kRegServoFlags, static_cast<int16_t>(servo)},
                                             {kRegInputOffset, -3},     {kRegSimCoefficient, 77}};
    // The image is filled while the dialog is already open, so nothing shows until Reopen creates
    // the window again.
    for (auto [address, value] : image)
        m_link.SetImage(address, value);
    Reopen();
    EXPECT_TRUE(Checked(kVelControl));
    EXPECT_FALSE(Checked(kPosControl));
    EXPECT_TRUE(Checked(kInput1));
    EXPECT_TRUE(Checked(kSignal2));
    EXPECT_FALSE(Checked(kSignal1));
    EXPECT_EQ(Labels(), (QStringList{"Analog", "Digital", "Ramp enable", "Analog+CW", "Analog+CCW", "-", "-"}));
    EXPECT_TRUE(Checked(kExternalControl));
    EXPECT_FALSE(Checked(kInternalControl));
    EXPECT_TRUE(Checked(kPosFilterEnable));
    EXPECT_FALSE(Checked(kVelFilterEnable));
    EXPECT_EQ(Text(kLine), "2500");
    EXPECT_EQ(Text(kGearNumerator), "3");
    EXPECT_EQ(Text(kGearDenominator), "-7");
    EXPECT_EQ(Text(kInputOffset), "-3");
    EXPECT_EQ(Text(kSimCoefficient), "77");

    // No control was touched, so this is a round trip: each word has to come back bit for bit. The
    // mask below turns the signed image values into words, for example -7 into 0xFFF9.
    const std::vector<QueuedOp> writes = Download();
    ASSERT_EQ(writes.size(), kGroupSystemConfig.size()) << (m_boxes.Texts().empty() ? "" : m_boxes.Texts()[0]);
    for (auto [address, value] : image)
        EXPECT_EQ(WrittenTo(writes, address), value & 0xFFFF) << address;
    EXPECT_TRUE(m_boxes.Texts().empty());

    // A register the image no longer knows (another port) opens empty again.
    m_link.known = {};
    Reopen();
    EXPECT_EQ(Text(kLine), "");
    EXPECT_EQ(Text(kInputOffset), "");
    EXPECT_TRUE(Checked(kPosControl)) << "the radios start as the template has them";
}

// Words of registers 6, 7, 8 that the tables do not know: no radio of their
// group is checked, and a DownLoad leaves them as the drive has them unless
// the person chose a radio of that group.
TEST_F(SystemConfigDlgTest, CodesTheTablesDoNotKnowAreShownAsNoneAndNotRewritten)
{
    // The servo word ends in binary 101 (0xD is 1101), so of its three known bits the outer two
    // are set and the middle one is clear. That gives the two checked boxes and the clear one
    // expected below.
    const int16_t control = static_cast<int16_t>(0xBE6F), signal = static_cast<int16_t>(0xDD5E),
                  servo = static_cast<int16_t>(0xFC4D);
    auto openOn = [&] {
        m_link.SetImage(kRegControlMode, control);
        m_link.SetImage(kRegSignalMode, signal);
        m_link.SetImage(kRegServoFlags, servo);
        Reopen();
        // Has to follow Reopen: the image lacks the five plain registers, so their boxes open
        // empty and a DownLoad would be refused for them.
        FillBoxes();
    };
    openOn();
    for (int id :
         {kPosControl, kVelControl, kTorqueControl, kInput1, kInput2, kInput3, kSignal1, kSignal2, kSignal3, kSignal4})
        EXPECT_FALSE(Checked(id)) << id;
    EXPECT_TRUE(Checked(kExternalControl)) << "bits 0 to 2 are known";
    EXPECT_TRUE(Checked(kVelFilterEnable));
    EXPECT_FALSE(Checked(kPosFilterEnable));

    // Nothing touched: the five plain registers only.
    std::vector<QueuedOp> writes = Download();
    EXPECT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts()[0];
    std::vector<int> written;
    for (const QueuedOp& w : writes)
        written.push_back(w.address);
    EXPECT_EQ(written, (std::vector<int>{kRegLine, kRegGearNumerator, kRegGearDenominator, kRegInputOffset,
                                         kRegSimCoefficient}));

    // The same after an UpLoad of the dialog brings the words again.
    m_dlg.OnRegValue(kRegControlMode, control);
    m_dlg.OnRegValue(kRegSignalMode, signal);
    m_dlg.OnRegValue(kRegServoFlags, servo);
    EXPECT_EQ(Download().size(), 5u);

    // A chosen group is written as its radios show; only that group.
    const struct {
        const char* name;
        std::vector<int> clicks;
        std::vector<std::pair<int, int>> words;  // of 6, 7, 8 written
    } cases[] = {
        {"mode and input", {kVelControl, kInput3}, {{kRegControlMode, ControlModeCode::kVelRamp}}},
        {"a signal of the Pos inputs", {kPosControl, kInput1, kSignal4}, {{kRegControlMode, 0}, {kRegSignalMode, 3}}},
        {"the servo radio", {kInternalControl}, {{kRegServoFlags, kServoFlagVelFilter}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openOn();
        for (int id : c.clicks)
            Click(id);
        writes = Download();
        std::vector<std::pair<int, int>> words;
        for (const QueuedOp& w : writes)
            if (w.address == kRegControlMode || w.address == kRegSignalMode || w.address == kRegServoFlags)
                words.emplace_back(w.address, w.value);
        EXPECT_EQ(words, c.words);
    }
}

// Before the drive sent them, a DownLoad writes none of registers 6, 7, 8
// whose controls the person left alone: it names them and writes nothing.
TEST_F(SystemConfigDlgTest, RefusesPackedWordsNeitherSentNorChosen)
{
    const std::string head = "press UpLoad first, or choose them";
    const std::string control = "\nControl Mode and Input", signal = "\nSingal",
                      servo = "\nServo Control, Pos Fillter Enable, Vel Filtter Enable";
    // A click counts as a choice even when it changes nothing: kPosControl and kInput1 are checked
    // from the start, yet clicking either takes the control group off the list. Mode and input
    // share one register, so one click on either covers both. In the last case a changed mode does
    // not stand in for the signal word.
    const struct {
        const char* name;
        std::vector<int> clicks;
        std::vector<int> known;  // registers the drive sent before the opening
        std::vector<std::string> named;
    } cases[] = {
        {"nothing touched", {}, {}, {control, signal, servo}},
        {"the checked mode clicked", {kPosControl}, {}, {signal, servo}},
        {"an input clicked", {kInput1}, {}, {signal, servo}},
        {"a signal clicked", {kSignal3}, {}, {control, servo}},
        {"a filter box clicked", {kVelFilterEnable}, {}, {control, signal}},
        {"a servo radio clicked", {kExternalControl}, {}, {control, signal}},
        {"the drive sent 6 and 8", {}, {kRegControlMode, kRegServoFlags}, {signal}},
        {"the drive sent 7 only", {}, {kRegSignalMode}, {control, servo}},
        {"the drive sent 6 and 8, the mode changed", {kVelControl}, {kRegControlMode, kRegServoFlags}, {signal}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same link serves all cases, so what an earlier one made known has to be forgotten
        // before the dialog opens again.
        m_link.known = {};
        for (int address : c.known)
            m_link.SetImage(address, 0);
        Reopen();
        FillBoxes();
        for (int id : c.clicks)
            Click(id);
        // The recorder still holds the messages of earlier cases. Exactly one more may appear,
        // however many groups it names.
        const size_t before = m_boxes.Texts().size();
        EXPECT_TRUE(Download().empty());
        ASSERT_EQ(m_boxes.Texts().size(), before + 1);
        const std::string message = m_boxes.Texts().back();
        EXPECT_NE(message.find(head), std::string::npos) << message;
        for (const std::string& name : {control, signal, servo}) {
            const bool expected = std::find(c.named.begin(), c.named.end(), name) != c.named.end();
            // Checks both directions: a group that was sent or chosen must not be named either.
            // The line break that starts each name ties the match to the beginning of a line.
            EXPECT_EQ(message.find(name) != std::string::npos, expected) << name << " in " << message;
        }
    }

    // Each group chosen once: written.
    m_link.known = {};
    Reopen();
    FillBoxes();
    for (int id : {kVelControl, kInput2, kSignal2, kInternalControl})
        Click(id);
    const std::vector<QueuedOp> writes = Download();
    EXPECT_EQ(writes.size(), kGroupSystemConfig.size());
    EXPECT_EQ(WrittenTo(writes, kRegControlMode), ControlModeCode::kVelDigital);
    EXPECT_EQ(WrittenTo(writes, kRegSignalMode), 16);
    EXPECT_EQ(WrittenTo(writes, kRegServoFlags), 0);
}

}  // namespace

namespace {

// The refusal names its boxes as the person meets them: Tab's order on the screen.
TEST_F(SystemConfigDlgTest, RefusalListsTheBadBoxesInTheOrderTabMovesThroughThem)
{
    const std::pair<int, const char*> inTabOrder[] = {{kLine, "Line:"},
                                                      {kGearNumerator, "Molecular:"},
                                                      {kGearDenominator, "Denominator:"},
                                                      {kInputOffset, "Input Offset:"},
                                                      {kSimCoefficient, "Simulation command weighted coefficient:"}};
    // Starts below zero so that the first box may have place 0, with no Tab stop before it.
    int lastPlace = -1;
    for (const auto& [id, label] : inTabOrder) {
        // The box's place in the dialog's focus chain.
        int place = 0;
        // Counts the widgets that take Tab focus between the dialog and the box; labels and the
        // like are passed over without counting. The chain is a ring, so coming back to the dialog
        // ends the walk.
        for (QWidget* w = m_dlg.nextInFocusChain(); w && w != m_dlg.GetDlgItem(id) && w != &m_dlg;
             w = w->nextInFocusChain())
            place += (w->focusPolicy() & Qt::TabFocus) ? 1 : 0;
        EXPECT_GT(place, lastPlace) << label << " comes later in Tab's order";
        lastPlace = place;
        Type(id, "x");
    }
    EXPECT_TRUE(Download().empty());
    ASSERT_FALSE(m_boxes.Texts().empty());
    const std::string message = m_boxes.Texts().back();
    size_t at = 0;
    for (const auto& [id, label] : inTabOrder) {
        // Each search starts just past the previous match, so a box listed too early is not found
        // and the test fails. With "Denominator:" ahead of "Molecular:", for example, the search
        // for "Denominator:" would begin after its only occurrence.
        const size_t found = message.find(std::string("\n") + label + " \"x\"", at);
        ASSERT_NE(found, std::string::npos) << label << " after position " << at << " in " << message;
        at = found + 1;
    }
}

}  // namespace
