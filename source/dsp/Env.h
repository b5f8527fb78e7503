#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "CalibrationTables.h"
#include "Lanes.h"
#include "VoiceModels.h"
#include "params/ParamSnapshot.h"

namespace quorvex
{
// One-pole smoothing coefficient for a time constant in seconds.
inline double envCoef (double seconds, double sampleRate) noexcept
{
    return 1.0 - std::exp (-1.0 / (seconds * sampleRate));
}

// Everything setup() derives from the four faders; kept apart from Env so the
// block driver can compute it once and copy it into all voices.
struct EnvCoefs
{
    double attackCoef = 0.0;
    double decayCoef = 0.0;
    double releaseCoef = 0.0;
    double sustain = 0.0;
    // What the gate shape changes, as values rather than a flag: the level
    // of the sustain stage, and how near the sustain level the decay settles
    // into it (0: never, the gate shape keeps sinking while held).
    double heldLevel = 0.0;
    double settleBand = quorvexdata::env::settleBand;
};

// Fader values a, d, s, r in 0..10. The gate shape ignores the faders.
inline EnvCoefs makeEnvCoefs (float a, float d, float s, float r, bool gate, double sampleRate) noexcept
{
    namespace data = quorvexdata::env;
    EnvCoefs c;
    if (gate)
    {
        c.attackCoef = envCoef (data::gateAttack, sampleRate);
        c.decayCoef = envCoef (data::gateDecay, sampleRate);
        c.releaseCoef = envCoef (data::gateRelease, sampleRate);
        c.sustain = 0.0;
        c.heldLevel = 1.0;
        c.settleBand = 0.0;
        return c;
    }

    double attack = 0.0;
    if (a <= 0.0f)
        attack = data::attackAtZero;
    else if (a >= 10.0f)
        attack = data::attackAtTen;
    else
        attack =
            static_cast<double> (lookupCurve (a, quorvexdata::decFader, quorvexdata::atkRise)) * data::attackPerRise;

    double decay = 0.0;
    if (d <= 0.0f)
        decay = data::decayAtZero;
    else if (d >= 10.0f)
        decay = data::decayAtTen;
    else
        decay = static_cast<double> (lookupCurve (d, quorvexdata::decFader, quorvexdata::decTau));

    // The release curve was fitted in single precision; keep it that way.
    const float release = std::pow (data::releaseBase, (r - 5.0f) / 5.0f) * data::releaseLevel / data::releaseDivisor;

    c.attackCoef = envCoef (std::max (attack, data::shortestAttack), sampleRate);
    c.decayCoef = envCoef (std::max (decay, data::shortestDecay), sampleRate);
    c.releaseCoef = envCoef (std::max (static_cast<double> (release), data::shortestRelease), sampleRate);
    c.sustain = static_cast<double> (s) / 10.0;
    c.heldLevel = c.sustain;
    return c;
}

// Envelope stages, as held in a voice's state.
inline constexpr std::int32_t kEnvIdle = 0;
inline constexpr std::int32_t kEnvAttack = 1;
inline constexpr std::int32_t kEnvDecay = 2;
inline constexpr std::int32_t kEnvSustain = 3;
inline constexpr std::int32_t kEnvRelease = 4;

// What an envelope's level does while a stage lasts: it moves toward
// `target` by `coef` each sample, and the stage ends on the sample the moved
// level reaches `above` (the attack, at 1), falls below `below` (the
// release, under 1e-5), comes within `settle` of its target (the decay,
// aiming at the sustain level) or strays more than `tolerance` from `held` (the sustain stage
// holds its level exactly: any other level ends the rule at once; in the
// other stages only a level that is not a finite number strays that far).
// Idle never moves. (Thresholds are normal numbers or infinite: the audio
// thread flushes denormals to zero.)
struct EnvRule
{
    double target = 0.0;
    double coef = 0.0;
    double above = std::numeric_limits<double>::infinity();
    double below = -std::numeric_limits<double>::infinity();
    double settle = 0.0;
    double held = 0.0;
    double tolerance = std::numeric_limits<double>::max();
};

inline EnvRule envRule (std::int32_t stage, const EnvCoefs& c) noexcept
{
    EnvRule r;
    switch (stage)
    {
        case kEnvAttack:
            r.target = quorvexdata::env::attackTarget;
            r.coef = c.attackCoef;
            r.above = 1.0;
            break;
        case kEnvDecay:
            r.target = c.sustain;
            r.coef = c.decayCoef;
            r.settle = c.settleBand;
            break;
        case kEnvSustain:
            r.held = c.heldLevel;
            r.tolerance = 0.0;
            break;
        case kEnvRelease:
            r.coef = c.releaseCoef;
            r.below = quorvexdata::env::releaseFloor;
            break;
        default: break;
    }
    return r;
}

// The level one sample on by a stage's rule, before the stage's end is
// looked at.
inline double moveByRule (double level, const EnvRule& r) noexcept { return level + (r.target - level) * r.coef; }

// One whole sample of an exponential ADSR held as (stage, level): the level
// moves by its stage's rule and the stage ends where the rule says; returns
// the new level. A non-finite level restarts from silence.
template <class State>
inline double stepEnvelope (State& state, double& value, const EnvCoefs& c) noexcept
{
    if (! isFiniteValue (value))
    {
        value = 0.0;
        state = State (kEnvIdle);
    }
    const auto stage = static_cast<std::int32_t> (state);
    const EnvRule r = envRule (stage, c);
    const double moved = moveByRule (value, r);
    switch (stage)
    {
        case kEnvAttack:
            value = moved >= r.above ? 1.0 : moved;
            state = moved >= r.above ? State (kEnvDecay) : state;
            break;
        case kEnvDecay:
            value = moved;
            state = std::abs (moved - r.target) < r.settle ? State (kEnvSustain) : state;
            break;
        case kEnvSustain: value = r.held; break;
        case kEnvRelease:
            value = moved < r.below ? 0.0 : moved;
            state = moved < r.below ? State (kEnvIdle) : state;
            break;
        default: break;
    }
    return value;
}

// Both envelopes of a voice for one block. Identical for every voice, so it
// is built once per block and every voice's lane reads it.
struct EnvSettings
{
    bool gateMode = false; // amplitude envelope uses the gate shape
    EnvCoefs amp;
    EnvCoefs mod;
};

// `p` holds the controls with the section switches already applied, so a
// closed envelope or VCA section is already folded into env_* and vca_mode.
inline EnvSettings makeEnvSettings (const ParamSnapshot& p, double sampleRate) noexcept
{
    const VoiceModel& model = voiceModel (p.modelIndex());
    const float a = p.env_a;
    const float d = p.env_d;
    const float s = p.env_s;
    const float r = p.env_r;

    EnvSettings out;
    out.gateMode = static_cast<int> (p.vca_mode) == 1; // "GATE"
    out.amp = makeEnvCoefs (a, d, s, r, out.gateMode, sampleRate);
    out.mod = out.gateMode ? makeEnvCoefs (a, d, s, r, false, sampleRate) : out.amp;

    if (model.ownEnvelopeCurves)
    {
        // Near-zero attack snaps the filter envelope open almost instantly.
        if (a < quorvexdata::env::snapBelow)
            out.mod.attackCoef = envCoef (quorvexdata::env::snapAttack, sampleRate);

        // An exponential decay curve of the model's own.
        const double lo = model.decayShortest;
        const double hi = model.decayLongest;
        const double t = lo * std::pow (hi / lo, static_cast<double> (d) / 10.0);
        const double c = 1.0 - std::exp (-1.0 / (sampleRate * t));
        out.mod.decayCoef = c;
        if (! out.gateMode)
            out.amp.decayCoef = c;
    }
    return out;
}

} // namespace quorvex
