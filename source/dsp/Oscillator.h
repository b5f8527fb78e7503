#pragma once

#include <algorithm>
#include <cmath>

#include "CalibrationTables.h"
#include "FastMath.h"
#include "ParamSnapshot.h"

namespace quorvex
{
// Two-sample polynomial correction around a unit step at phase 0 (t in [0,1),
// dt the phase increment). Subtract from a saw, add/subtract at pulse edges.
inline double polyBLEP (double t, double dt) noexcept
{
    if (t < dt)
    {
        const double u = t / dt;
        return 2.0 * u - u * u - 1.0;
    }
    if (t > 1.0 - dt)
    {
        const double u = (t - 1.0) / dt;
        return u * u + 2.0 * u + 1.0;
    }
    return 0.0;
}

// Amount of saw that bleeds into the pulse channel on every model.
inline constexpr double kSawLeak = 0.037672978;

// Mixer and waveform settings for one block, shared by all voices.
struct OscillatorSettings
{
    int model = kModel202;
    double sawLevel = 0.0;
    double pulseLevel = 0.0;
    double subLevel = 0.0;
    double subRatio = 0.5; // sub frequency over main: one or two octaves down
    double subWidth = 0.497;
    double triLevel = 0.0; // "Vazarov" only
    bool driveOn = false; // "Vazarov" only
    double driveGain = 1.0;
    double driveNorm = 1.0;
    double shape303Offset = 0.0; // tanh(0.72): keeps the "TB-303" shaper zero at zero
    double shaped303High = 0.0;  // the shaper's output for a pulse at +1 and -1,
    double shaped303Low = 0.0;   // which is all it sees away from the edges
};

// The "TB-303" pulse shaper.
inline double shapePulse303 (double pulse, double offset) noexcept
{
    return (tanhViaExp ((pulse + 0.3) * 2.4) - offset) * 0.82;
}

// `p` is the section-switched snapshot. The oscillator needs no block-level
// rate; the parameter keeps all the settings factories alike.
inline OscillatorSettings makeOscillatorSettings (const ParamSnapshot& p, double /*sampleRate*/ = 0.0) noexcept
{
    OscillatorSettings s;
    s.model = p.modelIndex();
    s.sawLevel = static_cast<double> (p.mix_saw) / 10.0;
    s.pulseLevel = static_cast<double> (p.mix_sqr) / 10.0;
    s.subLevel = static_cast<double> (p.mix_sub) / 10.0;

    const int subType = std::clamp (static_cast<int> (p.sub_type), 0, 2);
    s.subRatio = subType == 0 ? 0.5 : 0.25;
    s.subWidth = subType == 2 ? 0.25 : 0.497;

    // bb_* are already zero for the other models.
    s.triLevel = static_cast<double> (p.bb_tri) / 10.0;
    const double d = static_cast<double> (p.bb_drive) / 10.0;
    s.driveOn = d > 0.001;
    s.driveGain = 4.0 * d + 1.0;
    s.driveNorm = 0.4 * d + 1.0;

    s.shape303Offset = std::tanh (0.72);
    s.shaped303High = shapePulse303 (1.0, s.shape303Offset);
    s.shaped303Low = shapePulse303 (-1.0, s.shape303Offset);
    return s;
}

// Phase accumulators of one voice. They are never reset, so notes start from
// the running phase.
struct OscPhases
{
    double phase = 0.0;
    double phaseInc = 0.0;
    double subPhase = 0.0;
    double subInc = 0.0;
};

// One sample of the mixed oscillator signal. Call per rendered voice after the
// LFO fade/vibrato and pulse width, before the envelopes step. Renders the
// current phases, then advances them.
inline float stepOscillator (OscPhases& ph,
                             const OscillatorSettings& s,
                             double glideFreq,
                             double pulseWidth,
                             double vibratoRatio,
                             double sampleRate) noexcept
{
    const double freq = vibratoRatio * glideFreq;
    ph.phaseInc = freq / sampleRate;
    ph.subInc = ph.phaseInc * s.subRatio; // a power of two: the same as dividing freq first

    const double t = ph.phase;
    const double dt = ph.phaseInc;

    const double rise = polyBLEP (t, dt); // the saw's reset and the pulse's rising edge
    const double saw = 2.0 * t - 1.0 - rise;
    double sum = saw * s.sawLevel;

    // The pulse (with its edge corrections and the "TB-303" shaper) and the
    // sub are computed only while they are heard; the phases run on anyway,
    // so raising a level mid-note continues the waveform.
    if (s.pulseLevel != 0.0)
    {
        const double w = pulseWidth;
        double p2 = t + (1.0 - w);
        if (p2 >= 1.0)
            p2 -= 1.0;
        double pulse = (t < w ? 1.0 : -1.0) + rise - polyBLEP (p2, dt);

        // Away from the edges the pulse is exactly +1 or -1, and the shaper's
        // output for those is known.
        if (s.model == kModel303)
            pulse = pulse == 1.0    ? s.shaped303High
                    : pulse == -1.0 ? s.shaped303Low
                                    : shapePulse303 (pulse, s.shape303Offset);

        pulse += kSawLeak * saw;

        if (s.model == kModel202)
            pulse = -pulse;
        sum += pulse * s.pulseLevel;
    }

    float mix = static_cast<float> (sum);

    if (s.model == kModelVazarov)
    {
        const double tri = std::abs (t - 0.5) * 4.0 - 1.0;
        const double shaped = 0.92 * tri + 0.05 * tri * tri * tri;
        mix = static_cast<float> (static_cast<double> (mix) + shaped * s.triLevel);
        if (s.driveOn)
            mix = static_cast<float> (tanhViaExp (static_cast<double> (mix) * s.driveGain) / s.driveNorm);
    }
    else if (s.subLevel != 0.0)
    {
        const double st = ph.subPhase;
        const double sdt = ph.subInc;
        const double ws = s.subWidth;
        double s2 = st + (1.0 - ws);
        if (s2 >= 1.0)
            s2 -= 1.0;
        const double sub = (st < ws ? 1.0 : -1.0) + polyBLEP (st, sdt) - polyBLEP (s2, sdt);
        mix = static_cast<float> (static_cast<double> (mix) + sub * s.subLevel);
    }

    ph.phase += ph.phaseInc;
    if (ph.phase >= 1.0)
        ph.phase -= 1.0;
    ph.subPhase += ph.subInc;
    if (ph.subPhase >= 1.0)
        ph.subPhase -= 1.0;

    return mix;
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
