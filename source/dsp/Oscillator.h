#pragma once

#include <algorithm>
#include <cmath>

#include "CalibrationTables.h"
#include "FastMath.h"
#include "VoiceModels.h"
#include "params/ParamSnapshot.h"

namespace quorvex
{
// Two-sample polynomial correction around a unit step at phase 0 (t in [0,1),
// dt the phase increment, invDt = 1 / dt). Subtract from a saw, add/subtract
// at pulse edges. One voice skips the arithmetic away from the edges; in
// the voices' lanes the compiler turns the branches into selections.
inline double polyBLEP (double t, double dt, double invDt) noexcept
{
    double correction = 0.0;
    if (t < dt)
    {
        const double after = 1.0 - t * invDt; // just after the step
        correction = -(after * after);
    }
    else if (t > 1.0 - dt)
    {
        const double before = 1.0 + (t - 1.0) * invDt; // just before the next one
        correction = before * before;
    }
    return correction;
}

// Mixer and waveform settings for one block, shared by all voices.
struct OscillatorSettings
{
    double sawLevel = 0.0;
    double pulseLevel = 0.0;
    double subLevel = 0.0;
    double subRatio = 0.5;        // sub frequency over main: one or two octaves down
    double subRatioInverse = 2.0; // 1 / subRatio (a power of two as well, so exact)
    double subWidth = 0.497;
    double triLevel = 0.0; // "Vazarov" only
    bool driveOn = false;  // "Vazarov" only
    double driveGain = 1.0;
    double driveScale = 1.0;     // 1 / (0.4 d + 1): the drive's level back down
    double shape303Offset = 0.0; // the shaper's tanh at 0, tanh(0.72): keeps its zero at zero
    double shaped303High = 0.0;  // the shaper's output for a pulse at +1 and -1,
    double shaped303Low = 0.0;   // which is all it sees away from the edges
};

// The "TB-303" pulse shaper.
inline double shapePulse303 (double pulse, double offset) noexcept
{
    namespace c = quorvexdata::osc;
    return (tanhViaExp (pulse + c::pulse303Bias, c::pulse303Drive) - offset) * c::pulse303Level;
}

// `p` is the section-switched snapshot. The oscillator needs no block-level
// rate; the parameter keeps all the settings factories alike.
inline OscillatorSettings makeOscillatorSettings (const ParamSnapshot& p, double /*sampleRate*/ = 0.0) noexcept
{
    OscillatorSettings s;
    s.sawLevel = static_cast<double> (p.mix_saw) / 10.0;
    s.pulseLevel = static_cast<double> (p.mix_sqr) / 10.0;
    s.subLevel = static_cast<double> (p.mix_sub) / 10.0;

    const int subType = std::clamp (static_cast<int> (p.sub_type), 0, 2);
    s.subRatio = subType == 0 ? 0.5 : 0.25;
    s.subRatioInverse = 1.0 / s.subRatio;
    s.subWidth = subType == 2 ? quorvexdata::osc::subWidthNarrow : quorvexdata::osc::subWidth;

    // bb_* are already zero for the other models.
    s.triLevel = static_cast<double> (p.bb_tri) / 10.0;
    const double d = static_cast<double> (p.bb_drive) / 10.0;
    s.driveOn = d > quorvexdata::osc::driveThreshold;
    s.driveGain = quorvexdata::osc::driveGainPerDrive * d + 1.0;
    s.driveScale = 1.0 / (quorvexdata::osc::driveScalePerDrive * d + 1.0);

    // Through the same tanh the shaper uses, so that 0 in gives exactly 0 out.
    s.shape303Offset = tanhViaExp (quorvexdata::osc::pulse303Bias, quorvexdata::osc::pulse303Drive);
    s.shaped303High = shapePulse303 (1.0, s.shape303Offset);
    s.shaped303Low = shapePulse303 (-1.0, s.shape303Offset);
    return s;
}

// The oscillators, piece by piece. Per sample and voice, in this order:
// the main phase's increment and its edge correction (polyBLEP at the
// current phase) give the saw; the pulse is added while heard; the sum is
// rounded to single precision; then the "Vazarov" triangle (and drive) or,
// while heard, the sub; last both phases advance (advancePhase). The phases
// run on while a level is 0, so raising it mid-note continues the waveform.
// Every piece is straight-line code with selections, so the voices' lanes
// vectorise.

// The main phase's increment per sample (sampleInterval = 1 / rate).
inline double phaseIncrement (double glideFreq, double vibratoRatio, double sampleInterval) noexcept
{
    return vibratoRatio * glideFreq * sampleInterval;
}

// The saw at phase t; rise is polyBLEP at t (its reset).
inline double sawWave (double t, double rise) noexcept { return 2.0 * t - 1.0 - rise; }

// The pulse of duty w at phase t, before its level: its rising edge shares
// the saw's correction, the falling one has its own; the model's shape
// (VoiceModels.h) and the saw's leak follow.
template <PulseShape shape>
inline double pulseWave (double t, double w, double rise, double saw, double dt, double invDt,
                         const OscillatorSettings& s) noexcept
{
    const double fall = t + (1.0 - w);
    const double p2 = fall >= 1.0 ? fall - 1.0 : fall;
    const double high = t < w ? 1.0 : -1.0;
    double pulse = high + rise - polyBLEP (p2, dt, invDt);

    // Away from the edges the pulse is exactly +1 or -1, and the shaper's
    // output for those is known.
    if constexpr (shape == PulseShape::shaped303)
    {
        double shaped = pulse > 0.0 ? s.shaped303High : s.shaped303Low;
        if (std::abs (pulse) != 1.0)
            shaped = shapePulse303 (pulse, s.shape303Offset);
        pulse = shaped;
    }

    pulse += quorvexdata::osc::sawLeak * saw;

    if constexpr (shape == PulseShape::inverted)
        pulse = -pulse;
    return pulse;
}

// The sub's square at its phase st, before its level. Its increment is the
// main one times a power of two (the same as dividing its frequency first),
// so the reciprocal is exact too.
inline double subWave (double st, double dt, double invDt, const OscillatorSettings& s) noexcept
{
    const double sdt = dt * s.subRatio;
    const double invSdt = invDt * s.subRatioInverse;
    const double ws = s.subWidth;
    const double fall = st + (1.0 - ws);
    const double s2 = fall >= 1.0 ? fall - 1.0 : fall;
    const double high = st < ws ? 1.0 : -1.0;
    return high + polyBLEP (st, sdt, invSdt) - polyBLEP (s2, sdt, invSdt);
}

// The "Vazarov" triangle at phase t, shaped, before its level.
inline double triangleWave (double t) noexcept
{
    const double tri = std::abs (t - 0.5) * 4.0 - 1.0;
    return quorvexdata::osc::triangleLinear * tri + quorvexdata::osc::triangleCubic * tri * tri * tri;
}

// A phase moved on by one increment, kept in [0, 1).
inline double advancePhase (double phase, double increment) noexcept
{
    const double next = phase + increment;
    return next >= 1.0 ? next - 1.0 : next;
}

// The "Vazarov" drive on the oscillator mix, while `driveOn`.
// mix is the mixer's single-precision value (held in a double).
inline float driveOscillator (double mix, const OscillatorSettings& s) noexcept
{
    return static_cast<float> (tanhViaExp (mix, s.driveGain) * s.driveScale);
}

// Portamento time in seconds for a non-slide glide (`porta` fader 0..10).
inline double portamentoTime (float porta) noexcept
{
    return static_cast<double> (lookupCurve (porta, quorvexdata::portaFader, quorvexdata::portaS));
}

// Per-sample glide coefficient for a glide time in seconds (5 ms minimum).
inline double glideCoefficient (double seconds, double sampleRate) noexcept
{
    return 1.0 - std::exp (-1.0 / (std::max (seconds, 0.005) * sampleRate));
}
} // namespace quorvex
