#pragma once
// A small servo motor behind a cascade of position, velocity and current loops,
// following a repeating back-and-forth move. It runs in fixed steps and knows
// nothing of clocks: SimDrive decides how many steps the elapsed time is worth.
#include <array>
#include <cstdint>

#include "sim/SimRegisters.h"

// The loop settings in physical units, taken from the register words.
struct MotorSettings {
    enum class Mode { Position, Velocity, Torque };
    Mode mode = Mode::Position;
    double countsPerRev = 16000;               // four counts per encoder line
    double kpp = 0, kpd = 0, pf = 0;           // position loop: 1/s, s, fraction
    double kvp = 0, kvi = 0, kvd = 0, vf = 0;  // velocity loop: A/(rad/s), A/rad, A*s/(rad/s), fraction
    double kcp = 0, kci = 0;                   // current loop: V/A, V/(A*s)
    double posFilterS = 0;                     // 0: off
    double velFilterS = 0;                     // 0: off
    double velLimit = 0;                       // rad/s
    double currentLimit = 0;                   // A

    static MotorSettings FromRegisters(const RegisterWords& regs);
};

// What the monitor registers show, in register units.
struct MotorOutputs {
    int32_t posCmd = 0;       // counts
    int32_t realPos = 0;      // counts
    int32_t posError = 0;     // counts
    int32_t velCmd = 0;       // rpm
    int32_t realVel = 0;      // rpm
    int32_t velError = 0;     // rpm
    int32_t currentCmd = 0;   // mA
    int32_t realCurrent = 0;  // mA
    int32_t test1 = 0;        // a millisecond counter, 0..32767
    int32_t test2 = 0;        // a 1 Hz sine of amplitude 1000
};

// The commanded move, in revolutions: out by kStroke, dwell, back, dwell.
struct MoveCommand {
    double pos = 0, vel = 0, acc = 0;  // rev, rev/s, rev/s^2
    static MoveCommand At(double seconds);
};

class MotorModel {
public:
    static constexpr int kStepHz = 10000;

    // At rest on the command at `step` (loops settled, integrators empty).
    void Settle(int64_t step, const MotorSettings& s);
    void Step(const MotorSettings& s);
    int64_t StepIndex() const { return m_step; }
    MotorOutputs Outputs(const MotorSettings& s) const;

private:
    int64_t m_step = 0;
    // Mechanical and electrical state, in rad, rad/s, A.
    double m_pos = 0, m_vel = 0, m_current = 0;
    double m_velSensed = 0;  // the estimate from the encoder
    double m_velFiltered = 0;
    // Loop state.
    double m_posCmd = 0;  // filtered command, rad
    double m_prevPosError = 0;
    double m_prevVelError = 0;
    double m_velIntegral = 0;
    double m_currentIntegral = 0;
    double m_velCmd = 0;      // rad/s
    double m_currentCmd = 0;  // A
};
