// What System Config shows for the packed words read from a drive, in its own texts.
#include "link/DriveRegisters.h"
#include "params/SystemConfigChoices.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One call of SystemConfigChoices and the lines it must give. An empty optional means that word is
// not passed, which differs from passing 0: a control word of 0 is Pos Control.
struct ChoiceCase {
    std::string name;
    std::optional<int> controlMode, signalMode, servoFlags;
    std::vector<std::string> shown;  // "setting=choice", in order; a leading '!' for a choice no control shows
};

// GoogleTest finds this overload by argument lookup and uses it in failure messages, which then
// carry the case name.
void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SystemConfigChoicesOf : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SystemConfigChoicesOf, TheWords)
{
    const ChoiceCase& c = GetParam();
    std::vector<std::string> shown;
    // Each choice is flattened to one string so that the whole list is compared at once: a
    // missing, extra or reordered choice fails, and so does a wrong shown flag, through the
    // leading '!'.
    for (const SystemConfigChoice& choice : SystemConfigChoices(c.controlMode, c.signalMode, c.servoFlags))
        shown.push_back((choice.shown ? "" : "!") + choice.setting + "=" + choice.choice);
    EXPECT_EQ(shown, c.shown);
}

// The texts are compared letter for letter, so spellings such as "Pluse" and "Singal" are part of
// what is expected. An empty word adds no line. In VelAnalogCcw, 0x106 splits into 0x002 and
// 0x004, the two checked filters, a clear 0x001, which gives Internal Control, and 0x100, which is
// reported as other bits. In TorqueAnalogCw, 0x100 shows the same radio as 0 would, with no line
// for the high byte.
INSTANTIATE_TEST_SUITE_P(
    Words, SystemConfigChoicesOf,
    ::testing::Values(
        ChoiceCase{
            "PosPulseDipulseCw",
            0,
            3,
            1,
            {"Control Mode=Pos Control", "Input=Pluse", "Singal=dipulse+CW Dir", "Servo Control=External Control",
             "Pos Fillter Enable=not checked", "Vel Filtter Enable=not checked"}},
        ChoiceCase{
            "PosPulseDipulse", 0, 1, std::nullopt, {"Control Mode=Pos Control", "Input=Pluse", "Singal=Dipulse+Dir"}},
        ChoiceCase{
            "VelAnalogCcw",
            12,
            4,
            0x106,
            {"Control Mode=Vel Control", "Input=Analog", "Singal=Analog+CCW", "Servo Control=Internal Control",
             "Pos Fillter Enable=checked", "Vel Filtter Enable=checked", "!other bits=0x0100, no control shows them"}},
        ChoiceCase{"VelDigitalPwmInversion",
                   4,
                   16,
                   std::nullopt,
                   {"Control Mode=Vel Control", "Input=Digital", "Singal=PWM inversion"}},
        ChoiceCase{"VelRampShowsNoSingal",
                   132,
                   0,
                   std::nullopt,
                   {"Control Mode=Vel Control", "Input=Ramp enable",
                    "!Singal=radio 1, not shown for this Control Mode and Input"}},
        ChoiceCase{"TorqueAnalogCw",
                   3,
                   0x100,
                   std::nullopt,
                   {"Control Mode=Torque Control", "Input=Analog", "Singal=Analog+CW"}},
        ChoiceCase{"TorqueDigitalPwm50",
                   1,
                   8,
                   std::nullopt,
                   {"Control Mode=Torque Control", "Input=Digital", "Singal=PWM %50"}},
        ChoiceCase{"UnknownCodes",
                   5,
                   0x77,
                   std::nullopt,
                   {"!Control Mode=none: code 0x0005 has no radio", "!Input=none: code 0x0005 has no radio",
                    "!Singal=none: code 0x0077 has no radio"}},
        ChoiceCase{"SingalWithoutTheControlMode",
                   std::nullopt,
                   4,
                   std::nullopt,
                   {"!Singal=radio 2 (its label depends on the Control Mode)"}},
        ChoiceCase{"NothingRead", std::nullopt, std::nullopt, std::nullopt, {}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

}  // namespace
