#pragma once

#include <algorithm>
#include <cmath>

#include "CalibrationTables.h"
#include "FastMath.h"
#include "Lanes.h"
#include "SyncDivision.h"
#include "params/ParamSnapshot.h"
#include "SectionSwitches.h"

namespace quorvex
{
// Pulse-width sources, as indexed by `pwm_src`.
inline constexpr int kPwmSourceLfo = 0;
inline constexpr int kPwmSourceManual = 1;
inline constexpr int kPwmSourceEnv = 2;

// LFO and modulation routing values for one block, shared by all voices.
// The filter's LFO depth belongs to the filter settings.
struct LfoSettings
{
    double frequency = 0.0;    // Hz
    double increment = 0.0;    // phase per sample
    double delaySeconds = 0.0; // silence after a retrigger before the fade-in
    double vibratoDepth = 0.0; // semitones at full LFO swing
    int pwmSource = kPwmSourceManual;
    double manualDuty = 0.5;
    double pwmDepth = 0.0;

    // The same choices as values, for code without branches: the fade's
    // floor (1 without a delay, so it is always 1), and the pulse width as
    // widthBase - (envWeight E + lfoWeight (L + 1) / 2) pwmDepth.
    double fadeFloor = 1.0;
    double widthBase = 0.5;
    double widthEnvWeight = 0.0;
    double widthLfoWeight = 0.0;
};

// Free rate, or a note length of the host tempo when synced.
inline double lfoFrequency (const ParamSnapshot& p, double bpm) noexcept
{
    if (ParamSnapshot::isOn (p.fx_sync))
    {
        const int index = syncDivisionIndex (p.lfo_rate, SyncDirection::higherIsFaster);
        return bpm / (syncDivisionQuarters (index) * 60.0);
    }
    return 3.03 * std::pow (2.0, (static_cast<double> (p.lfo_rate) - 5.0) * 0.7);
}

// Peak pitch deviation in semitones for the `vco_mod` fader.
inline double vibratoDepthSemitones (float vcoMod) noexcept
{
    const double m = static_cast<double> (vcoMod);
    if (m <= 0.0)
        return 0.0;
    namespace data = quorvexdata::lfo;
    const double s = std::min (m, 10.0);
    double slope = 0.0;
    if (s <= 5.0)
        slope = data::vibratoLowSlope;
    else if (s < 10.0)
        slope = ((s - 5.0) / 5.0 * data::vibratoSlopeRise + data::vibratoSlopeFrom) * 0.5;
    else
        slope = data::vibratoFullSlope;
    return (m / 10.0 + 0.5) * slope;
}

// `p` is the section-switched snapshot; `pulseDutyFixed` comes with it from
// applySectionSwitches. `bpm` is the block's tempo, already raised to >= 20.
inline LfoSettings makeLfoSettings (const ParamSnapshot& p, bool pulseDutyFixed, double sampleRate, double bpm) noexcept
{
    LfoSettings s;
    s.frequency = lfoFrequency (p, bpm);
    s.increment = s.frequency / sampleRate;

    const double delayFader = static_cast<double> (p.lfo_delay) / 10.0;
    s.delaySeconds = quorvexdata::lfo::longestDelay * delayFader * delayFader;

    s.vibratoDepth = vibratoDepthSemitones (p.vco_mod);

    s.pwmSource = std::clamp (static_cast<int> (p.pwm_src), 0, 2);
    if (pulseDutyFixed)
        s.manualDuty = quorvexdata::lfo::fixedDuty;
    else if (p.pwm <= 0.0f)
        s.manualDuty = quorvexdata::lfo::dutyAtZero;
    else
        s.manualDuty = static_cast<double> (lookupCurve (p.pwm, quorvexdata::pwFaderX, quorvexdata::pwDutyX));
    s.pwmDepth = static_cast<double> (p.pwm) / 10.0 * quorvexdata::lfo::widthDepth;

    s.fadeFloor = s.delaySeconds <= 0.001 ? 1.0 : 0.0;
    s.widthBase = s.pwmSource == kPwmSourceManual ? s.manualDuty : 0.5;
    s.widthEnvWeight = s.pwmSource == kPwmSourceEnv ? 1.0 : 0.0;
    s.widthLfoWeight = s.pwmSource == kPwmSourceLfo ? 1.0 : 0.0;
    return s;
}

inline LfoSettings makeLfoSettings (const EffectiveControls& c, double sampleRate, double bpm) noexcept
{
    return makeLfoSettings (c.values, c.pulseDutyFixed, sampleRate, bpm);
}

// Triangle in [-1, 1]: +1 at phase 0, -1 at phase 0.5.
inline double lfoTriangle (double phase) noexcept { return std::abs (phase - 0.5) * 4.0 - 1.0; }

// Once per sample, before the voices: advances the shared phase and returns
// the triangle T at the new phase. The phase is never reset.
inline void advanceLfoPhase (double& lfoPhase, const LfoSettings& s) noexcept
{
    lfoPhase += s.increment;
    if (lfoPhase >= 1.0)
        lfoPhase -= 1.0;
}

inline double advanceLfo (double& lfoPhase, const LfoSettings& s) noexcept
{
    advanceLfoPhase (lfoPhase, s);
    return lfoTriangle (lfoPhase);
}

// Per voice, after timeSinceOn has advanced: 0 during the delay, then a
// linear 0.6 s ramp to 1; always 1 without a delay.
inline double lfoFade (double timeSinceOn, const LfoSettings& s) noexcept
{
    return lesser (greater ((timeSinceOn - s.delaySeconds) * (1.0 / 0.6), s.fadeFloor), 1.0);
}

// L, the faded LFO value every routing uses (pitch, pulse width, filter).
inline double fadedLfo (double triangle, double timeSinceOn, const LfoSettings& s) noexcept
{
    return lfoFade (timeSinceOn, s) * triangle;
}

// Frequency factor for the oscillator from the faded LFO value L: exactly 1
// without vibrato. At most 9 semitones either way: well inside
// exp2InRange's range.
inline double lfoVibratoRatio (double faded, const LfoSettings& s) noexcept
{
    return exp2InRange (s.vibratoDepth * faded * (1.0 / 12.0));
}

// Pulse duty for the oscillator. `modEnvValue` is the modulation envelope's
// level before this sample's envelope step. The unused sources weigh
// exactly 0.
inline double lfoPulseWidth (double faded, double modEnvValue, const LfoSettings& s) noexcept
{
    const double drive = s.widthEnvWeight * modEnvValue + s.widthLfoWeight * (0.5 * faded + 0.5);
    return s.widthBase - drive * s.pwmDepth;
}
} // namespace quorvex
