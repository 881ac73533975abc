/*
 * Simulates a motor that follows a periodic move in fixed steps of kDt. FromRegisters turns
 * register words into physical settings; Step works out the command for its time, passes it down
 * from position error to velocity, current and voltage, and then integrates winding and shaft.
 * Outputs converts the state back to register units without changing it. State carries over from
 * one step to the next, while the settings are handed in with each call; Settle places the model
 * at a chosen step with empty integrators.
 */
#include "sim/MotorModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDt = 1.0 / MotorModel::kStepHz;

// Motor and load.
constexpr double kTorqueConstant = 0.1;  // N*m/A, also V/(rad/s)
constexpr double kInertia = 3.2e-4;      // kg*m^2
constexpr double kViscous = 1e-4;        // N*m/(rad/s)
constexpr double kCoulomb = 0.02;        // N*m
constexpr double kResistance = 1.0;      // ohm
constexpr double kInductance = 2e-3;     // H
constexpr double kBusVoltage = 48.0;     // V
// The velocity the loop sees is estimated from encoder counts and lags the
// shaft by about a millisecond; without that lag no gain could make the loop ring.
constexpr double kVelSenseS = 0.001;

// The move: 3 revolutions at up to 10 rev/s, 100 rev/s^2.
constexpr double kStroke = 3.0;
constexpr double kMoveVel = 10.0;
constexpr double kMoveAcc = 100.0;
constexpr double kAccTime = kMoveVel / kMoveAcc;
// 3 / 10 + 0.1 gives 0.4 s for the move, and with the dwell a period of 2 * (0.4 + 0.6) = 2 s.
// This holds only while the stroke is at least kMoveVel * kAccTime, 1 rev here, so that full speed
// is reached.
constexpr double kMoveTime = kStroke / kMoveVel + kAccTime;
constexpr double kDwell = 0.6;
constexpr double kPeriod = 2 * (kMoveTime + kDwell);

constexpr double kRevToRad = 2 * kPi;
constexpr double kRadSToRpm = 60.0 / (2 * kPi);

// A trapezoid from 0 to kStroke, t in 0..kMoveTime.
MoveCommand Trapezoid(double t)
{
    MoveCommand c;
    if (t <= 0)
        return c;
    if (t >= kMoveTime) {
        c.pos = kStroke;
        return c;
    }
    if (t < kAccTime) {
        c.acc = kMoveAcc;
        c.vel = kMoveAcc * t;
        c.pos = 0.5 * kMoveAcc * t * t;
    } else if (t < kMoveTime - kAccTime) {
        c.vel = kMoveVel;
        // Speeding up covers 0.5 rev; at t = 0.2 s the position is 0.5 + 10 * 0.1 = 1.5 rev, half
        // the stroke.
        c.pos = 0.5 * kMoveAcc * kAccTime * kAccTime + kMoveVel * (t - kAccTime);
    } else {
        // Braking mirrors the start: r is the time left, so speed reaches 0 just as the position
        // reaches kStroke.
        double r = kMoveTime - t;
        c.acc = -kMoveAcc;
        c.vel = kMoveAcc * r;
        c.pos = kStroke - 0.5 * kMoveAcc * r * r;
    }
    return c;
}

double Clamp(double v, double limit)
{
    return std::clamp(v, -limit, limit);
}

// Limited before the cast so that the result fits int32_t.
int32_t Round(double v)
{
    return static_cast<int32_t>(std::lround(std::clamp(v, -2.0e9, 2.0e9)));
}

int32_t Word(double v)
{
    return std::clamp(Round(v), -32768, 32767);
}

// Friction smoothed around standstill so that the step does not chatter.
double Friction(double vel)
{
    return kViscous * vel + kCoulomb * std::tanh(vel / 0.5);
}

}  // namespace

MoveCommand MoveCommand::At(double seconds)
{
    // fmod keeps the sign of its argument, so a negative time needs one period added.
    double t = std::fmod(seconds, kPeriod);
    if (t < 0)
        t += kPeriod;
    double half = kMoveTime + kDwell;
    if (t < half)
        return Trapezoid(t);
    MoveCommand back = Trapezoid(t - half);
    return {kStroke - back.pos, -back.vel, -back.acc};
}

MotorSettings MotorSettings::FromRegisters(const RegisterWords& r)
{
    MotorSettings s;
    switch (r[kRegControlMode]) {
    case ControlModeCode::kVelAnalog:
    case ControlModeCode::kVelDigital:
    case ControlModeCode::kVelRamp:
        s.mode = Mode::Velocity;
        break;
    case ControlModeCode::kTorqueAnalog:
    case ControlModeCode::kTorqueDigital:
        s.mode = Mode::Torque;
        break;
    default:
        s.mode = Mode::Position;
        break;
    }
    s.countsPerRev = 4.0 * std::max<int>(1, r[kRegLine]);
    s.kpp = std::max<int>(0, r[kRegPp]) / 10.0;
    s.kpd = std::max<int>(0, r[kRegPd]) / 10000.0;
    s.pf = std::clamp<int>(r[kRegPf], 0, 100) / 100.0;
    s.kvp = std::max<int>(0, r[kRegVp]) / 1000.0;
    s.kvi = std::max<int>(0, r[kRegVi]) / 100.0;
    s.kvd = std::max<int>(0, r[kRegVd]) / 100000.0;
    s.vf = std::clamp<int>(r[kRegVf], 0, 100) / 100.0;
    s.kcp = std::max<int>(0, r[kRegCp]) / 100.0;
    s.kci = std::max<int>(0, r[kRegCi]) * 10.0;
    // A filter time counts only while its flag is set; 0 makes Step bypass the filter.
    const int flags = r[kRegServoFlags];
    s.posFilterS = (flags & kServoFlagPosFilter) ? std::max<int>(0, r[kRegPosFilter]) / 1000.0 : 0.0;
    s.velFilterS = (flags & kServoFlagVelFilter) ? std::max<int>(0, r[kRegVelFilter]) / 1000.0 : 0.0;
    s.velLimit = std::max<int>(1, r[kRegVelLimit]) / kRadSToRpm;
    s.currentLimit = std::max<int>(1, r[kRegLimitCurrent]) / 1000.0;
    return s;
}

// The position starts on the command, so its first error is 0. The sensed and filtered velocities
// start at the shaft's own, and the previous errors are cleared, so that nothing from an earlier
// run enters the derivative terms.
void MotorModel::Settle(int64_t step, const MotorSettings& s)
{
    m_step = step;
    MoveCommand c = MoveCommand::At(static_cast<double>(step) * kDt);
    m_posCmd = m_pos = c.pos * kRevToRad;
    m_velCmd = m_vel = m_velSensed = m_velFiltered = s.mode == MotorSettings::Mode::Torque ? 0.0 : c.vel * kRevToRad;
    m_current = m_currentCmd = 0;
    m_prevPosError = m_prevVelError = 0;
    m_velIntegral = m_currentIntegral = 0;
}

void MotorModel::Step(const MotorSettings& s)
{
    ++m_step;
    const MoveCommand c = MoveCommand::At(static_cast<double>(m_step) * kDt);
    const double target = c.pos * kRevToRad;
    const double accFf = c.acc * kRevToRad;

    // Position command, optionally smoothed; its slope is the velocity feed-forward.
    const double prevCmd = m_posCmd;
    // A first-order low pass: with a filter time of 1 ms, each step of 0.1 ms closes a tenth of
    // the gap. min keeps that share from passing 1, which would overshoot the target.
    if (s.posFilterS > 0)
        m_posCmd += (target - m_posCmd) * std::min(1.0, kDt / s.posFilterS);
    else
        m_posCmd = target;
    const double velFf = (m_posCmd - prevCmd) / kDt;

    // The current that accelerates the inertia: at 100 rev/s^2 it is 3.2e-4 * 628.3 / 0.1, about
    // 2.01 A, scaled by vf.
    const double ff = s.vf * kInertia * accFf / kTorqueConstant;
    if (s.mode == MotorSettings::Mode::Torque) {
        m_velCmd = 0;
        // The current a perfect drive would need for the move, open loop.
        m_currentCmd = Clamp((kInertia * accFf + Friction(c.vel * kRevToRad)) / kTorqueConstant, s.currentLimit);
    } else {
        if (s.mode == MotorSettings::Mode::Position) {
            double posError = m_posCmd - m_pos;
            m_velCmd = s.kpp * posError + s.kpd * (posError - m_prevPosError) / kDt + s.pf * velFf;
            m_prevPosError = posError;
        } else {
            m_velCmd = c.vel * kRevToRad;
        }
        m_velCmd = Clamp(m_velCmd, s.velLimit);

        // kDt / kVelSenseS is 0.1, the share of the gap closed in each step.
        m_velSensed += (m_vel - m_velSensed) * (kDt / kVelSenseS);
        if (s.velFilterS > 0)
            m_velFiltered += (m_velSensed - m_velFiltered) * std::min(1.0, kDt / s.velFilterS);
        else
            m_velFiltered = m_velSensed;
        double velError = m_velCmd - m_velFiltered;
        m_velIntegral += velError * kDt;
        // A kvi of 0 must take the other branch: the limit would divide by zero, and clearing the
        // sum keeps it from coming back when the gain is raised again.
        if (s.kvi > 0)  // the integral alone never asks for more than the limit
            m_velIntegral = Clamp(m_velIntegral, s.currentLimit / s.kvi);
        else
            m_velIntegral = 0;
        m_currentCmd = s.kvp * velError + s.kvi * m_velIntegral + s.kvd * (velError - m_prevVelError) / kDt + ff;
        m_prevVelError = velError;
        m_currentCmd = Clamp(m_currentCmd, s.currentLimit);
    }

    // All three modes meet here; the current loop sees only m_currentCmd.
    double currentError = m_currentCmd - m_current;
    m_currentIntegral += currentError * kDt;
    if (s.kci > 0)
        m_currentIntegral = Clamp(m_currentIntegral, kBusVoltage / s.kci);
    else
        m_currentIntegral = 0;
    double voltage = Clamp(s.kcp * currentError + s.kci * m_currentIntegral, kBusVoltage);

    // Winding (semi-implicit, stable for any resistance), then the shaft.
    m_current =
        (m_current + kDt / kInductance * (voltage - kTorqueConstant * m_vel)) / (1.0 + kDt * kResistance / kInductance);
    // The shaft gets the current just computed, and the position the velocity just computed, so
    // the order of these updates is part of the integration.
    double torque = kTorqueConstant * m_current - Friction(m_vel);
    m_vel += torque / kInertia * kDt;
    m_pos += m_vel * kDt;
}

MotorOutputs MotorModel::Outputs(const MotorSettings& s) const
{
    const double countsPerRad = s.countsPerRev / kRevToRad;
    MotorOutputs o;
    o.posCmd = Round(m_posCmd * countsPerRad);
    o.realPos = Round(m_pos * countsPerRad);
    // Taken from the two rounded counts, so it matches their difference as shown until Word
    // saturates it. The subtraction is done in double because two int32_t values could overflow.
    o.posError = Word(static_cast<double>(o.posCmd) - o.realPos);
    o.velCmd = Word(m_velCmd * kRadSToRpm);
    o.realVel = Word(m_vel * kRadSToRpm);
    o.velError = Word((m_velCmd - m_vel) * kRadSToRpm);
    o.currentCmd = Word(m_currentCmd * 1000.0);
    o.realCurrent = Word(m_current * 1000.0);
    // Ten steps make a millisecond; at step 327690 ms is 32769 and test1 has wrapped around to 1.
    const int64_t ms = m_step / (kStepHz / 1000);
    o.test1 = static_cast<int32_t>(ms % 32768);
    o.test2 = Round(1000.0 * std::sin(2 * kPi * static_cast<double>(ms % 1000) / 1000.0));
    return o;
}
