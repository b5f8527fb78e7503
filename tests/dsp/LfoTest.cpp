/*
 * Checks the LFO helpers against worked numbers. makeLfoSettings turns a snapshot into rate,
 * vibrato, delay and pulse-width settings, and advanceLfo steps a phase in [0, 1) and returns the
 * triangle at the new phase. Rates are checked both from the reported frequency and by counting
 * phase wraps, so the increment and the frequency must agree. The 303 cases pass the raw snapshot
 * through applySectionSwitches first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Lfo.h"

using quorvex::LfoSettings;
using quorvex::ParamSnapshot;

namespace
{
constexpr double kRate = 48000.0;

// fx_sync 0 makes lfo_rate a free-running rate rather than a note division, and the other fields
// keep their defaults.
ParamSnapshot freeRunning (float rate)
{
    ParamSnapshot p;
    p.fx_sync = 0.0f;
    p.lfo_rate = rate;
    return p;
}

LfoSettings settingsFor (const ParamSnapshot& p, double bpm = 120.0)
{
    return quorvex::makeLfoSettings (p, false, kRate, bpm);
}

// Cycles of the shared LFO over `seconds`, counted at its phase wraps.
int countCycles (const LfoSettings& s, double seconds)
{
    double phase = 0.0;
    int wraps = 0;
    const int samples = static_cast<int> (seconds * kRate);
    for (int i = 0; i < samples; ++i)
    {
        const double before = phase;
        quorvex::advanceLfo (phase, s);
        // A wrap shows as the phase dropping, since advanceLfo keeps it in [0, 1). There is one
        // wrap per cycle, so 3.03 Hz over 100 s gives about 303.
        wraps += phase < before ? 1 : 0;
    }
    return wraps;
}
} // namespace

TEST (Lfo, FreeRunningRate)
{
    struct Case
    {
        float rate;
        double hz;
    };
    // The cases fit 3.03 × 2^(0.7 (rate − 5)) Hz: rate 0 gives 3.03 / 2^3.5 ≈ 0.267817 and rate 10
    // gives 3.03 × 2^3.5.
    const Case cases[] = { { 5.0f, 3.03 }, { 0.0f, 0.267817 }, { 10.0f, 3.03 * std::pow (2.0, 3.5) } };
    for (const auto& c : cases)
    {
        const auto s = settingsFor (freeRunning (c.rate));
        EXPECT_NEAR (s.frequency, c.hz, c.hz * 1e-4) << "lfo_rate " << c.rate;
        EXPECT_NEAR (s.increment * kRate, c.hz, c.hz * 1e-4) << "lfo_rate " << c.rate;
    }
    // Measured from the running phase: 3.03 Hz over 100 s.
    EXPECT_NEAR (countCycles (settingsFor (freeRunning (5.0f)), 100.0), 303, 1);
}

TEST (Lfo, TempoSyncedRate)
{
    struct Case
    {
        float rate;
        double bpm;
        double hz;
    };
    // The rate is rounded to a whole step before the division is picked, so 1.49 goes to 1 and 2.5
    // to 3. A quarter lasts 60 / bpm seconds, so 90 bpm gives 1.5 Hz and 20 bpm gives 1/3 Hz.
    const Case cases[] = {
        { 2.0f, 120.0, 2.0 },                                  // one quarter note
        { 0.0f, 120.0, 0.5 },                                  // one 4/4 bar
        { 10.0f, 120.0, 16.0 },                                // 1/8 of a quarter
        { 1.5f, 120.0, 2.0 },                                  // halves round away from zero
        { 1.49f, 120.0, 1.0 },  { 2.5f, 120.0, 120.0 / 45.0 }, // 3/4 of a quarter
        { 2.0f, 90.0, 1.5 },    { 2.0f, 20.0, 1.0 / 3.0 },
    };
    for (const auto& c : cases)
    {
        ParamSnapshot p;
        p.fx_sync = 1.0f;
        p.lfo_rate = c.rate;
        EXPECT_NEAR (settingsFor (p, c.bpm).frequency, c.hz, 1e-12) << "lfo_rate " << c.rate << " bpm " << c.bpm;
    }

    ParamSnapshot p;
    p.fx_sync = 1.0f;
    p.lfo_rate = 2.0f;
    EXPECT_NEAR (countCycles (settingsFor (p, 120.0), 30.0), 60, 1);
}

TEST (Lfo, TriangleSpansPlusMinusOneAndUsesAdvancedPhase)
{
    LfoSettings s;
    s.increment = 0.3;
    double phase = 0.2;
    // The three values fit 4 |phase − 0.5| − 1 at the advanced phase: 0.2 + 0.3 = 0.5 gives −1,
    // and 0.1 after the wrap gives 0.6.
    EXPECT_DOUBLE_EQ (quorvex::advanceLfo (phase, s), -1.0);  // phase 0.5
    EXPECT_NEAR (quorvex::advanceLfo (phase, s), 0.2, 1e-12); // phase 0.8
    EXPECT_NEAR (quorvex::advanceLfo (phase, s), 0.6, 1e-12); // wrapped to 0.1
    EXPECT_NEAR (phase, 0.1, 1e-12);

    // Over a whole cycle it covers [-1, 1] linearly: mean 0, mean square 1/3.
    s.increment = 1.0 / 4800.0;
    phase = 0.0;
    // lo and hi start at 0, inside the triangle's range, so they end at its extremes. 4800 steps
    // of 1/4800 make one cycle.
    double sum = 0.0, sumSq = 0.0, lo = 0.0, hi = 0.0;
    for (int i = 0; i < 4800; ++i)
    {
        const double t = quorvex::advanceLfo (phase, s);
        sum += t;
        sumSq += t * t;
        lo = std::min (lo, t);
        hi = std::max (hi, t);
    }
    EXPECT_NEAR (sum / 4800.0, 0.0, 1e-3);
    EXPECT_NEAR (sumSq / 4800.0, 1.0 / 3.0, 1e-3);
    EXPECT_NEAR (lo, -1.0, 1e-3);
    EXPECT_NEAR (hi, 1.0, 1e-3);
}

TEST (Lfo, VibratoDepthInSemitones)
{
    struct Case
    {
        float mod;
        double semitones;
    };
    // Depth is 9 semitones at vco_mod 10 and 1.15 at 5, and the other positive cases are written
    // as multiples of these, so 2 gives 0.7 × 1.15. Zero or negative gives no vibrato.
    const Case cases[] = {
        { 10.0f, 9.0 }, { 5.0f, 1.15 }, { 2.0f, 0.7 * 1.15 }, { 7.5f, 1.25 * 3.575 }, { 0.0f, 0.0 }, { -1.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        ParamSnapshot p;
        p.vco_mod = c.mod;
        const auto s = settingsFor (p);
        EXPECT_NEAR (s.vibratoDepth, c.semitones, 1e-6) << "vco_mod " << c.mod;
        // Measured as the pitch ratio at both LFO extremes.
        EXPECT_NEAR (12.0 * std::log2 (quorvex::lfoVibratoRatio (1.0, s)), c.semitones, 1e-6);
        EXPECT_NEAR (12.0 * std::log2 (quorvex::lfoVibratoRatio (-1.0, s)), -c.semitones, 1e-6);
    }
}

TEST (Lfo, ClosedLfoSectionRemovesVibratoOn303)
{
    ParamSnapshot raw;
    raw.model = static_cast<float> (quorvex::kModel303);
    raw.vco_mod = 10.0f;
    raw.sec_lfo = 0.0f;
    // On kModel303 a closed LFO section leaves zero vibrato even at vco_mod 10, and opening it
    // restores the full 9 semitones.
    EXPECT_EQ (quorvex::makeLfoSettings (quorvex::applySectionSwitches (raw), kRate, 120.0).vibratoDepth, 0.0);
    raw.sec_lfo = 1.0f;
    EXPECT_NEAR (quorvex::makeLfoSettings (quorvex::applySectionSwitches (raw), kRate, 120.0).vibratoDepth, 9.0, 1e-9);
}

TEST (Lfo, DelayThenLinearFadeIn)
{
    ParamSnapshot p;
    p.lfo_delay = 10.0f;
    const auto s = settingsFor (p);
    // Fader 10 gives 2.5 s and fader 5 gives a quarter of that, so the delay follows the square of
    // the fader.
    EXPECT_DOUBLE_EQ (s.delaySeconds, 2.5);

    struct Case
    {
        double t, fade;
    };
    // The fade stays 0 through the delay, then rises linearly over 0.6 s: at 2.8 s it is halfway,
    // and from 3.1 s it holds at 1.
    const Case cases[] = { { 0.0, 0.0 }, { 2.49, 0.0 }, { 2.5, 0.0 }, { 2.8, 0.5 }, { 3.1, 1.0 }, { 10.0, 1.0 } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (quorvex::lfoFade (c.t, s), c.fade, 1e-9) << "t " << c.t;
        EXPECT_NEAR (quorvex::fadedLfo (-0.8, c.t, s), -0.8 * c.fade, 1e-9) << "t " << c.t;
    }

    // Half the fader: 2.5 * 0.25 = 0.625 s.
    p.lfo_delay = 5.0f;
    EXPECT_DOUBLE_EQ (settingsFor (p).delaySeconds, 0.625);

    // No delay: full depth from the note start.
    p.lfo_delay = 0.0f;
    EXPECT_EQ (quorvex::lfoFade (0.0, settingsFor (p)), 1.0);
}

TEST (Lfo, PulseWidthBySource)
{
    struct Case
    {
        float pwm;
        float src;
        double faded;
        double modEnv;
        double width;
    };
    // pwm_src 1 is manual, 0 follows the faded LFO L and 2 follows the mod envelope. At pwm 10 the
    // LFO cases fit 0.5 − 0.235 (1 + L). The envelope cases fit 0.5 − 0.47 × (pwm / 10) × env, so
    // pwm 5 at env 0.5 gives 0.5 − 0.1175.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0, 0.0, 0.545 },                                   // manual at pwm 0
        { 0.0f, 0.0f, 1.0, 0.0, 0.5 },                                     // no depth at pwm 0
        { 0.0f, 2.0f, 0.0, 1.0, 0.5 },    { 5.0f, 1.0f, 1.0, 1.0, 0.335 }, // manual ignores LFO and envelope
        { 10.0f, 1.0f, 0.0, 0.0, 0.055 }, { 10.0f, 0.0f, 1.0, 0.0, 0.03 },
        { 10.0f, 0.0f, -1.0, 0.0, 0.5 },  { 10.0f, 0.0f, 0.0, 0.0, 0.265 },
        { 10.0f, 2.0f, 0.0, 1.0, 0.03 }, // previous-sample envelope level
        { 10.0f, 2.0f, 0.0, 0.0, 0.5 },   { 5.0f, 2.0f, 0.0, 0.5, 0.5 - 0.5 * 0.235 },
    };
    for (const auto& c : cases)
    {
        ParamSnapshot p;
        p.pwm = c.pwm;
        p.pwm_src = c.src;
        const auto s = settingsFor (p);
        EXPECT_NEAR (quorvex::lfoPulseWidth (c.faded, c.modEnv, s), c.width, 1e-6)
            << "pwm " << c.pwm << " src " << c.src << " L " << c.faded << " env " << c.modEnv;
    }
}

TEST (Lfo, ClosedVcoSectionFixesDutyOn303)
{
    ParamSnapshot raw;
    raw.model = static_cast<float> (quorvex::kModel303);
    raw.pwm = 9.0f;
    raw.pwm_src = 0.0f; // "LFO", overridden by the closed section
    raw.sec_vco = 0.0f;
    const auto s = quorvex::makeLfoSettings (quorvex::applySectionSwitches (raw), kRate, 120.0);
    // A closed VCO section on the 303 forces the manual source whatever pwm_src says, and the
    // width stays at 0.47 under full LFO and envelope.
    EXPECT_EQ (s.pwmSource, quorvex::kPwmSourceManual);
    EXPECT_EQ (quorvex::lfoPulseWidth (1.0, 1.0, s), 0.47);

    // "Vazarov" falls back to the manual curve instead.
    raw.model = static_cast<float> (quorvex::kModelVazarov);
    const auto v = quorvex::makeLfoSettings (quorvex::applySectionSwitches (raw), kRate, 120.0);
    EXPECT_NEAR (quorvex::lfoPulseWidth (1.0, 1.0, v), 0.138, 1e-6);
}
