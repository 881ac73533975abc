// The packed words of System Config against the drive's tables: control mode
// word (register 6), signal mode word (7), servo flags word (8), and back.
#include "link/DriveRegisters.h"
#include "params/SystemConfigPacking.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using M = ControlMode;

// The switch has no default label, so a compiler can warn when an enumerator is added without a
// name here. The "?" is reached only by a value outside the enumeration.
const char* ModeName(M mode)
{
    switch (mode) {
    case M::Pos:
        return "Pos";
    case M::Vel:
        return "Vel";
    case M::Torque:
        return "Torque";
    }
    return "?";
}

// These texts and those of ModeName also go into test names of UnpackModeTable, so they must keep
// to letters and digits.
const char* SignalSetName(SignalSet set)
{
    switch (set) {
    case SignalSet::Pulse:
        return "Pulse";
    case SignalSet::Analog:
        return "Analog";
    case SignalSet::Pwm:
        return "Pwm";
    case SignalSet::None:
        return "None";
    }
    return "?";
}

// A word of a table, or that none is packed.
std::string WordText(std::optional<int> word)
{
    // Keeps an empty word apart from 0, which is a real code in these tables.
    return word ? std::to_string(*word) : std::string("none");
}

// Builds a state with at most one radio set in each group. An empty argument leaves its group as a
// default SystemConfigState has it. The numbers index the arrays directly and are not checked, so
// callers must pass valid radio indices.
SystemConfigState State(std::optional<M> mode, std::optional<int> input, std::optional<int> signal = std::nullopt)
{
    SystemConfigState s;
    if (mode)
        s.mode[static_cast<size_t>(*mode)] = true;
    if (input)
        s.input[static_cast<size_t>(*input)] = true;
    if (signal)
        s.signal[static_cast<size_t>(*signal)] = true;
    return s;
}

// Radios are held as array indices, not as the numbers a person sees. An empty controlWord or
// signalWord means that packing must return no word at all, which is not the same as returning 0.
struct PackCase {
    const char* name;
    std::optional<M> mode;
    std::optional<int> input;
    std::optional<int> signal;  // none checked when empty
    std::optional<int> controlWord;
    std::optional<int> signalWord;
};

// Adds 1 to the stored indices so that a failure message counts radios from 1, as the kInputRadio
// and kSignalRadio names do.
void PrintTo(const PackCase& c, std::ostream* os)
{
    *os << c.name << ": " << (c.mode ? ModeName(*c.mode) : "no mode") << ", input radio "
        << (c.input ? std::to_string(*c.input + 1) : "none") << ", signal radio "
        << (c.signal ? std::to_string(*c.signal + 1) : "none") << " -> control word " << WordText(c.controlWord)
        << ", signal word " << WordText(c.signalWord);
}

class PackTable : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackTable, PacksRegisters6And7)
{
    const PackCase& c = GetParam();
    // Both words are packed from this one state, because the signal word depends on the mode and
    // the input as well as on the signal radio: signal radio 2 gives 2, 4 or 16 in the table
    // below.
    const SystemConfigState s = State(c.mode, c.input, c.signal);
    EXPECT_EQ(PackControlMode(s), c.controlWord);
    EXPECT_EQ(PackSignalMode(s), c.signalWord);
}

constexpr int In1 = kInputRadio1, In2 = kInputRadio2, In3 = kInputRadio3;
constexpr int S1 = kSignalRadio1, S2 = kSignalRadio2, S3 = kSignalRadio3, S4 = kSignalRadio4;

// The signal code does not follow the radio order: under Pos with input 1, radios 1 to 4 pack as
// 0, 2, 1 and 3. A radio that the mode and input do not offer still packs, as 0. With input 2 and
// no signal radio checked, Vel gives 0 but Torque gives 16, so the two modes cannot share one
// fallback.
INSTANTIATE_TEST_SUITE_P(Codes, PackTable,
                         ::testing::Values(
                             // Control mode word, with the signal codes of each row.
                             PackCase{"PosPulsePulseDir", M::Pos, In1, S1, 0x00, 0},
                             PackCase{"PosPulseDipulseDir", M::Pos, In1, S3, 0x00, 1},
                             PackCase{"PosPulsePulseCwDir", M::Pos, In1, S2, 0x00, 2},
                             PackCase{"PosPulseDipulseCwDir", M::Pos, In1, S4, 0x00, 3},
                             PackCase{"PosDigitalAnySignal", M::Pos, In2, S3, 0x20, 0},
                             PackCase{"PosRampAnySignal", M::Pos, In3, S2, 0x60, 0},
                             PackCase{"VelAnalogCw", M::Vel, In1, S1, 0x0C, 0},
                             PackCase{"VelAnalogCcw", M::Vel, In1, S2, 0x0C, 4},
                             PackCase{"VelAnalogHiddenSignal3", M::Vel, In1, S3, 0x0C, 0},
                             PackCase{"VelDigitalPwm50", M::Vel, In2, S1, 0x04, 8},
                             PackCase{"VelDigitalPwmInversion", M::Vel, In2, S2, 0x04, 16},
                             PackCase{"VelDigitalNeither", M::Vel, In2, std::nullopt, 0x04, 0},
                             PackCase{"VelDigitalHiddenSignal4", M::Vel, In2, S4, 0x04, 0},
                             PackCase{"VelRampPwmInversion", M::Vel, In3, S2, 0x84, 16},
                             PackCase{"VelRampPwm50", M::Vel, In3, S1, 0x84, 8},
                             PackCase{"TorqueAnalogCcw", M::Torque, In1, S2, 0x03, 4},
                             PackCase{"TorqueAnalogCw", M::Torque, In1, S1, 0x03, 0},
                             PackCase{"TorqueDigitalPwm50", M::Torque, In2, S1, 0x01, 8},
                             PackCase{"TorqueDigitalPwmInversion", M::Torque, In2, S2, 0x01, 16},
                             PackCase{"TorqueDigitalNeither", M::Torque, In2, std::nullopt, 0x01, 16},
                             // No code: never packed as 0 ("Pos Control"), refused instead.
                             PackCase{"TorqueRampHasNoCode", M::Torque, In3, S1, std::nullopt, std::nullopt},
                             PackCase{"NoInputHasNoCode", M::Vel, std::nullopt, S1, std::nullopt, std::nullopt},
                             PackCase{"NoModeHasNoCode", std::nullopt, In1, S1, std::nullopt, std::nullopt}),
                         [](const ::testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

// Nothing in the state stops two radios of a group from being set, so packing needs a fixed
// choice, the lowest index. Here Vel and Torque are set together with inputs 2 and 3, and the
// result is the code for Torque with input 2.
TEST(SystemConfigPacking, ModeAndInputAreTheFirstChecked)
{
    SystemConfigState s = State(M::Vel, In3);
    s.mode[static_cast<size_t>(M::Torque)] = true;  // Pos, Torque, Vel: Torque comes first
    s.input[In2] = true;                            // input 1, 2, 3: input 2 comes first
    EXPECT_EQ(PackControlMode(s), ControlModeCode::kTorqueDigital);
}

TEST(SystemConfigPacking, ServoFlagsWord)
{
    // The rows with a single box checked tie each box to its own bit, so a swap of two bits fails.
    // The last row shows that the bits add up: 1 + 2 + 4 = 7.
    const struct {
        bool external, posFilter, velFilter;
        int word;
    } rows[] = {{false, false, false, 0},
                {true, false, false, 1},
                {false, true, false, 2},
                {false, false, true, 4},
                {true, true, true, 7}};
    for (const auto& r : rows) {
        SystemConfigState s;
        s.externalControl = r.external;
        s.posFilter = r.posFilter;
        s.velFilter = r.velFilter;
        EXPECT_EQ(PackServoFlags(s), r.word);
    }
}

// What one control word must unpack to. The input is an array index, and signals is the set of
// signal radios that goes with that mode and input.
struct UnpackModeCase {
    int word;
    M mode;
    int input;
    SignalSet signals;
};

void PrintTo(const UnpackModeCase& c, std::ostream* os)
{
    *os << "word " << c.word << ": " << ModeName(c.mode) << ", input radio " << c.input + 1 << ", "
        << SignalSetName(c.signals) << " signals";
}

class UnpackModeTable : public ::testing::TestWithParam<UnpackModeCase> {};

TEST_P(UnpackModeTable, ReadsTheEightCodes)
{
    const UnpackModeCase& c = GetParam();
    const auto meaning = UnpackControlMode(c.word);
    // Stops the test here on an empty result, since the lines below dereference it.
    ASSERT_TRUE(meaning.has_value()) << c.word;
    EXPECT_EQ(meaning->mode, c.mode);
    EXPECT_EQ(meaning->input, c.input);
    EXPECT_EQ(meaning->signalSet, c.signals);
    // And packs back to the same word.
    EXPECT_EQ(PackControlMode(State(c.mode, c.input, S1)), c.word);
}

// These are the control words of PackTable in decimal, for instance 0x60 as 96 and 0x84 as 132.
// Word 132 unpacks to no signal set, although PackSignalMode still gives 8 or 16 for Vel with
// input 3, so the two directions are not mirror images for the signal.
INSTANTIATE_TEST_SUITE_P(Codes, UnpackModeTable,
                         ::testing::Values(UnpackModeCase{0, M::Pos, In1, SignalSet::Pulse},
                                           UnpackModeCase{32, M::Pos, In2, SignalSet::None},
                                           UnpackModeCase{96, M::Pos, In3, SignalSet::None},
                                           UnpackModeCase{12, M::Vel, In1, SignalSet::Analog},
                                           UnpackModeCase{4, M::Vel, In2, SignalSet::Pwm},
                                           UnpackModeCase{132, M::Vel, In3, SignalSet::None},
                                           UnpackModeCase{3, M::Torque, In1, SignalSet::Analog},
                                           UnpackModeCase{1, M::Torque, In2, SignalSet::Pwm}),
                         [](const ::testing::TestParamInfo<UnpackModeCase>& info) {
                             // GoogleTest needs names that are unique within the suite and made of
                             // letters, digits and underscores. Word 132 becomes
                             // Word132_Vel_Input3_None.
                             const UnpackModeCase& c = info.param;
                             return "Word" + std::to_string(c.word) + "_" + ModeName(c.mode) + "_Input" +
                                    std::to_string(c.input + 1) + "_" + SignalSetName(c.signals);
                         });

TEST(SystemConfigPacking, OtherControlWordsChangeNothing)
{
    // Several of these are parts of valid codes, such as 8 out of 12, 64 out of 96 and 128 out of
    // 132, so the word has to match as a whole and not bit by bit. The high byte counts too: 0x100
    // is not read as 0, unlike in the signal word.
    for (int word : {2, 5, 8, 16, 64, 128, 0x100, -1, 0x7FFF})
        EXPECT_FALSE(UnpackControlMode(word).has_value()) << word;
}

// Only the low byte decides: 0x0108 reads as 8, and -1 reads as 0xFF, which has no radio. Several
// codes share a radio, 0 and 8 giving the first and 2, 4 and 16 the second, so the radio alone
// does not give the word back without the mode and input.
TEST(SystemConfigPacking, SignalWordReadBackByItsLowByte)
{
    const struct {
        int word;
        std::optional<int> signal;
    } rows[] = {{0, S1},
                {1, S3},
                {2, S2},
                {3, S4},
                {4, S2},
                {8, S1},
                {16, S2},
                {0x0108, S1},
                {0x0100, S1},
                {5, std::nullopt},
                {32, std::nullopt},
                {0xFF, std::nullopt},
                {-1, std::nullopt}};
    for (const auto& r : rows)
        EXPECT_EQ(UnpackSignalMode(r.word), r.signal) << r.word;
}

// UnpackServoFlags changes the state it is given, so what was in it before matters. The same state
// goes through both calls for that reason.
TEST(SystemConfigPacking, ServoFlagsReadBack)
{
    SystemConfigState s;
    s.posFilter = true;  // checked by the user
    UnpackServoFlags(0, s);
    EXPECT_FALSE(s.externalControl);
    EXPECT_TRUE(s.posFilter) << "a clear bit 1 leaves its box as it is";
    // The position filter bit is clear in this word as well, so posFilter is still true only
    // because of the earlier tick. The bits of 0xFF00 belong to none of the three boxes and do not
    // disturb them.
    UnpackServoFlags(kServoFlagExternalControl | kServoFlagVelFilter | 0xFF00, s);
    EXPECT_TRUE(s.externalControl);
    EXPECT_TRUE(s.posFilter);
    EXPECT_TRUE(s.velFilter);
}

// The results agree with the unpacking table when the flag of the first function is read as input
// 1 being checked, and that of the second as the mode being Pos. One flag cannot tell input 2 from
// input 3, so a click on Vel with the flag false gives Pwm, while a click on input 3 gives None in
// either case.
TEST(SystemConfigPacking, ClickRules)
{
    EXPECT_EQ(SignalSetAfterModeClick(M::Pos, true), SignalSet::Pulse);
    EXPECT_EQ(SignalSetAfterModeClick(M::Pos, false), SignalSet::None);
    EXPECT_EQ(SignalSetAfterModeClick(M::Vel, true), SignalSet::Analog);
    EXPECT_EQ(SignalSetAfterModeClick(M::Vel, false), SignalSet::Pwm);
    EXPECT_EQ(SignalSetAfterModeClick(M::Torque, true), SignalSet::Analog);
    EXPECT_EQ(SignalSetAfterModeClick(M::Torque, false), SignalSet::Pwm);
    EXPECT_EQ(SignalSetAfterInputClick(In1, true), SignalSet::Pulse);
    EXPECT_EQ(SignalSetAfterInputClick(In1, false), SignalSet::Analog);
    EXPECT_EQ(SignalSetAfterInputClick(In2, true), SignalSet::None);
    EXPECT_EQ(SignalSetAfterInputClick(In2, false), SignalSet::Pwm);
    EXPECT_EQ(SignalSetAfterInputClick(In3, true), SignalSet::None);
    EXPECT_EQ(SignalSetAfterInputClick(In3, false), SignalSet::None);
}

// Torque with input 3 has no control code and would be refused when packed, so the click itself
// must move the input to radio 1.
TEST(SystemConfigPacking, TorqueMovesTheInputOffRampEnable)
{
    SystemConfigState s = State(M::Vel, In3, S2);
    ApplyModeClick(M::Torque, s);
    EXPECT_TRUE(s.Mode(M::Torque));
    // Packing alone would not reveal a Vel radio left set, because Torque comes first in the
    // order. The old mode is therefore checked directly.
    EXPECT_FALSE(s.Mode(M::Vel));
    EXPECT_TRUE(s.input[In1]);
    EXPECT_FALSE(s.input[In3]);
    EXPECT_EQ(PackControlMode(s), ControlModeCode::kTorqueAnalog);

    // Input 2 has a code under Pos, Torque and Vel alike, so neither click has a reason to move
    // it.
    SystemConfigState digital = State(M::Pos, In2);
    ApplyModeClick(M::Torque, digital);
    EXPECT_TRUE(digital.input[In2]) << "an input Torque has stays";
    ApplyModeClick(M::Vel, digital);
    EXPECT_TRUE(digital.input[In2]);
}

}  // namespace

namespace {

using W = PackedWord;

// A plan is made from what the controls show and from where each word came from. The unset list
// names words with no source, while noCode marks a combination of radios that cannot be packed.
// The two are kept apart, and either one refuses the plan.
struct PlanCase {
    const char* name;
    SystemConfigState state;
    PackedWordOrigin control, signal, servo;
    std::optional<int> controlWord, signalWord, servoWord;  // nullopt: not written
    std::vector<PackedWord> unset;
    bool noCode;
};

// Takes and returns the state by value, so it can wrap State(...) inside a table row.
SystemConfigState Servo(SystemConfigState s, bool external, bool posFilter, bool velFilter)
{
    s.externalControl = external;
    s.posFilter = posFilter;
    s.velFilter = velFilter;
    return s;
}

void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name << ": writes control " << WordText(c.controlWord) << ", signal " << WordText(c.signalWord)
        << ", servo " << WordText(c.servoWord) << "; " << c.unset.size() << " unset" << (c.noCode ? ", no code" : "");
}

class PlanTable : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTable, WritesOnlyWhatWasSentOrChosen)
{
    const PlanCase& c = GetParam();
    // The origin decides whether a shown radio may be written. A sent 0x0108 shows signal radio 1,
    // which would pack as 8 and lose the high byte, so it is left alone. A sent -947 ends in
    // binary 101, external control and velocity filter; it is kept while untouched, but written as
    // 5 once chosen. When the mode is changed, a sent signal of 2 keeps its radio and is written
    // as 4, the code of that radio under Vel with input 1.
    const PackedWrites plan = PlanPackedWrites(c.state, c.control, c.signal, c.servo);
    EXPECT_EQ(plan.controlMode, c.controlWord);
    EXPECT_EQ(plan.signalMode, c.signalWord);
    EXPECT_EQ(plan.servoFlags, c.servoWord);
    EXPECT_EQ(plan.unset, c.unset);
    EXPECT_EQ(plan.noCode, c.noCode);
    // A refused plan can still hold words: ModeChosenSignalNeverSent expects control word 4 and
    // servo word 0 beside an unset signal. Whether to write is therefore told by Refused(), not by
    // which words are present.
    EXPECT_EQ(plan.Refused(), c.noCode || !c.unset.empty());
}

// Neither a word from the drive nor a choice by the user. Radios in the state then count for
// nothing, and the word is normally listed as unset, except where a chosen mode has no signal
// radios and fixes the signal word at 0.
const PackedWordOrigin kNone{};
// Chosen by the user with no word from the drive, so there is no earlier value to keep.
const PackedWordOrigin kChosen{std::nullopt, true};
PackedWordOrigin Sent(int word, bool chosen = false)
{
    return {word, chosen};
}
// Names the empty optional in the table's expected words, where it means that the plan writes
// nothing for that register.
const std::nullopt_t kKept = std::nullopt;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Origins, PlanTable,
    ::testing::Values(
        // The template's radios are no choice: nothing sent, nothing clicked.
        PlanCase{"NeitherSentNorChosen", State(M::Pos, In1, S1), kNone, kNone, kNone, kKept, kKept, kKept,
                 {W::ControlMode, W::SignalMode, W::ServoFlags}, false},
        PlanCase{"AllSentAndShown", Servo(State(M::Vel, In1, S2), true, true, false), Sent(12), Sent(4), Sent(3), 12,
                 4, 3, {}, false},
        PlanCase{"ModeChosenSignalNeverSent", State(M::Vel, In2, S2), kChosen, kNone, kChosen, 4, kKept, 0,
                 {W::SignalMode}, false},
        PlanCase{"ModeWithoutSignalRadiosDecidesTheSignalWord", State(M::Pos, In2, S1), kChosen, kNone, kChosen, 32,
                 0, 0, {}, false},
        PlanCase{"ModeWithoutCodeIsRefusedAsSuch", State(M::Torque, In3, S1), kChosen, kNone, kChosen, kKept, kKept,
                 0, {}, true},
        PlanCase{"SignalChosenWithoutCode", State(std::nullopt, std::nullopt, S1), Sent(0x2B), kChosen, Sent(0),
                 kKept, kKept, 0, {}, true},
        // A sent signal word keeps its radio when the person changes the mode.
        PlanCase{"SentSignalFollowsAChosenMode", State(M::Vel, In1, S2), Sent(0, true), Sent(2), Sent(0), 12, 4, 0,
                 {}, false},
        // Words the controls do not show stay as the drive has them.
        PlanCase{"SignalHighByteKept", State(M::Vel, In2, S1), Sent(4), Sent(0x0108), Sent(0), 4, kKept, 0, {},
                 false},
        PlanCase{"UnknownSignalKeptEvenWhenTheModeChanges", State(M::Vel, In1, std::nullopt), Sent(0, true),
                 Sent(-8866), Sent(0), 12, kKept, 0, {}, false},
        PlanCase{"UnknownControlWordKept", State(std::nullopt, std::nullopt, std::nullopt), Sent(-16785), Sent(-8866),
                 Sent(0), kKept, kKept, 0, {}, false},
        PlanCase{"ServoHighBitsKept", Servo(State(M::Pos, In1, S1), true, false, true), Sent(0), Sent(0),
                 Sent(-947), 0, 0, kKept, {}, false},
        PlanCase{"ServoChosenIsWrittenAsShown", Servo(State(M::Pos, In1, S1), true, false, true), Sent(0), Sent(0),
                 Sent(-947, true), 0, 0, 5, {}, false}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
