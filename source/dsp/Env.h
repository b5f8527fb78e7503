#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CalibrationTables.h"
#include "ParamSnapshot.h"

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
};

// Fader values a, d, s, r in 0..10. The gate shape ignores the faders.
inline EnvCoefs makeEnvCoefs (float a, float d, float s, float r, bool gate, double sampleRate) noexcept
{
    EnvCoefs c;
    if (gate)
    {
        c.attackCoef = envCoef (0.0015, sampleRate);
        c.decayCoef = envCoef (3.5, sampleRate);
        c.releaseCoef = envCoef (0.005, sampleRate);
        c.sustain = 0.0;
        return c;
    }

    double attack = 0.0;
    if (a <= 0.0f)
        attack = 0.00495;
    else if (a >= 10.0f)
        attack = 0.4122;
    else
        attack = static_cast<double> (lookupCurve (a, quorvexdata::decFader, quorvexdata::atkRise)) * 0.45;

    double decay = 0.0;
    if (d <= 0.0f)
        decay = 0.01;
    else if (d >= 10.0f)
        decay = 2.05;
    else
        decay = static_cast<double> (lookupCurve (d, quorvexdata::decFader, quorvexdata::decTau));

    // The release curve was fitted in single precision; keep it that way.
    const float release = std::pow (6.1224494f, (r - 5.0f) / 5.0f) * 0.539f / 4.6f;

    c.attackCoef = envCoef (std::max (attack, 0.0045), sampleRate);
    c.decayCoef = envCoef (std::max (decay, 0.005), sampleRate);
    c.releaseCoef = envCoef (std::max (static_cast<double> (release), 0.02), sampleRate);
    c.sustain = static_cast<double> (s) / 10.0;
    return c;
}

// Exponential ADSR. The attack aims above 1 so it arrives in finite time.
struct Env
{
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kAttack = 1;
    static constexpr std::int32_t kDecay = 2;
    static constexpr std::int32_t kSustain = 3;
    static constexpr std::int32_t kRelease = 4;

    std::int32_t state = kIdle;
    double value = 0.0;
    double sampleRate = 48000.0;
    double attackCoef = 0.0;
    double decayCoef = 0.0;
    double releaseCoef = 0.0;
    double sustain = 0.0;
    bool gate = false;

    // Recomputes coefficients and sustain for the current gate flag; state
    // and level carry on, so control changes reach sounding notes.
    void setup (float a, float d, float s, float r, double rate) noexcept
    {
        sampleRate = rate;
        setCoefs (makeEnvCoefs (a, d, s, r, gate, rate));
    }

    void setCoefs (const EnvCoefs& c) noexcept
    {
        attackCoef = c.attackCoef;
        decayCoef = c.decayCoef;
        releaseCoef = c.releaseCoef;
        sustain = c.sustain;
    }

    // Keeps the level: a retrigger rises from wherever the envelope is.
    void trigger() noexcept { state = kAttack; }
    void release() noexcept { state = kRelease; }
    bool isIdle() const noexcept { return state == kIdle; }

    double step() noexcept
    {
        if (! std::isfinite (value))
        {
            value = 0.0;
            state = kIdle;
        }

        switch (state)
        {
            case kAttack:
                value += (1.02 - value) * attackCoef;
                if (value >= 1.0)
                {
                    value = 1.0;
                    state = kDecay;
                }
                break;
            case kDecay:
                value += (sustain - value) * decayCoef;
                // The gate shape keeps sinking while the key is held.
                if (! gate && std::abs (value - sustain) < 1e-4)
                    state = kSustain;
                break;
            case kSustain:
                value = gate ? 1.0 : sustain;
                break;
            case kRelease:
                value += (0.0 - value) * releaseCoef;
                if (value < 1e-5)
                {
                    value = 0.0;
                    state = kIdle;
                }
                break;
            default:
                break;
        }
        return value;
    }
};

// Both envelopes of a voice for one block. Identical for every voice, so it
// is built once per block and copied into each voice.
struct EnvSettings
{
    double sampleRate = 48000.0;
    bool gateMode = false; // amplitude envelope uses the gate shape
    EnvCoefs amp;
    EnvCoefs mod;
};

// `p` holds the controls with the section switches already applied, so a
// closed envelope or VCA section is already folded into env_* and vca_mode.
inline EnvSettings makeEnvSettings (const ParamSnapshot& p, double sampleRate) noexcept
{
    const int model = p.modelIndex();
    const float a = p.env_a;
    const float d = p.env_d;
    const float s = p.env_s;
    const float r = p.env_r;

    EnvSettings out;
    out.sampleRate = sampleRate;
    out.gateMode = static_cast<int> (p.vca_mode) == 1; // "GATE"
    out.amp = makeEnvCoefs (a, d, s, r, out.gateMode, sampleRate);
    out.mod = out.gateMode ? makeEnvCoefs (a, d, s, r, false, sampleRate) : out.amp;

    if (model != kModel202)
    {
        // Near-zero attack snaps the filter envelope open almost instantly.
        if (a < 0.05f)
            out.mod.attackCoef = envCoef (0.0005, sampleRate);

        // These models have their own exponential decay curve.
        const double lo = model == kModel303 ? 0.2 : 0.15;
        const double hi = model == kModel303 ? 2.0 : 1.5;
        const double t = lo * std::pow (hi / lo, static_cast<double> (d) / 10.0);
        const double c = 1.0 - std::exp (-1.0 / (sampleRate * t));
        out.mod.decayCoef = c;
        if (! out.gateMode)
            out.amp.decayCoef = c;
    }
    return out;
}

// Per-block set-up of one voice's envelopes; leaves states and levels alone.
inline void applyEnvSettings (Env& ampEnv, Env& modEnv, const EnvSettings& s) noexcept
{
    ampEnv.gate = s.gateMode;
    ampEnv.sampleRate = s.sampleRate;
    ampEnv.setCoefs (s.amp);

    modEnv.gate = false;
    modEnv.sampleRate = s.sampleRate;
    modEnv.setCoefs (s.mod);
}

// Convenience for a single voice; prefer makeEnvSettings once per block.
inline void setupVoiceEnvelopes (Env& ampEnv, Env& modEnv, const ParamSnapshot& p, double sampleRate) noexcept
{
    applyEnvSettings (ampEnv, modEnv, makeEnvSettings (p, sampleRate));
}
} // namespace quorvex
