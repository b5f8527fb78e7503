#pragma once

#include <cmath>

#include "CalibrationTables.h"
#include "FastMath.h"
#include "Lanes.h"
#include "params/ParamSnapshot.h"

// "MC-202" filter: four trapezoidal one-pole stages with saturating global
// feedback (zero-delay-feedback ladder, feedback estimated from the stage
// states), driven and shaped with tanh at input and output.
//
// Real-time only: stepped on the audio thread, the voices side by side.

namespace quorvex
{
namespace ladderData = quorvexdata::ladder;

struct Filter202Settings
{
    double top = quorvexdata::filterTop * 48000.0;      // highest cutoff
    double piOverFs = 3.14159265358979323846 / 48000.0; // prewarp argument per Hz
    float vcfRes = 0.0f;                                // `vcf_res`, 0..10
};

inline Filter202Settings makeFilter202Settings (const ParamSnapshot& p, double sampleRate) noexcept
{
    Filter202Settings s;
    s.top = quorvexdata::filterTop * sampleRate;
    s.piOverFs = 3.14159265358979323846 / sampleRate;
    s.vcfRes = p.vcf_res;
    return s;
}

// The ladders of up to N voices, one lane each, stepped together.
template <int N>
struct Filter202Lanes
{
    using Settings = Filter202Settings;
    static Settings makeSettings (const ParamSnapshot& p, double sampleRate) noexcept
    {
        return makeFilter202Settings (p, sampleRate);
    }

    double ladder[4][N] {};

    // Coefficients of the current sample: the stages' one-pole gain
    // G = g / (1 + g) for the prewarped tuning g, and the feedback.
    double G[N] {};
    double k[N] {};
    double comp[N];
    // Where the sample just stepped gave a non-finite output: the ladder is
    // cleared after the lanes' loop.
    LaneMask<N> broke;
    double resonanceOfK[N]; // the r that k and comp were computed for

    Filter202Lanes() noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            comp[i] = 1.0;
            resonanceOfK[i] = std::nan ("");
        }
    }

    // Resonance seen by the ladder: accent adds up to 2, capped below the
    // point where the feedback would run away.
    static double resonance (double accentLevel, float vcfRes) noexcept
    {
        const double r = ladderData::accentResonance * accentLevel + static_cast<double> (vcfRes);
        return r < ladderData::maxResonance ? r : ladderData::maxResonance;
    }

    // One sample of lanes [0, n). x is each voice's oscillator mix, cutoff
    // in Hz from voiceCutoff; a lane whose live value is 0 keeps its states
    // and gives 0. Every lane value is a double, so the vector loop holds as
    // many lanes as a register holds doubles. The accent acts through the
    // resonance alone (updateResonance, whenever it may have moved), and the
    // ladder finds its one gain on every sample, whatever the retune choice:
    // of the contract's inputs (FilterBank.h) it leaves those two unread.
    void process (const double* __restrict x, const double* __restrict cutoff, const double* __restrict /*accentLevel*/,
                  const double* __restrict live, double* __restrict out, int n, const Filter202Settings& s,
                  Retune /*retune*/) noexcept
    {
        const Filter202Settings settings = s; // a copy the lanes cannot alias
        for (int i = 0; i < n; ++i)
            step (i, x[i], cutoff[i], live[i], out[i], settings);
        // A ladder whose output was not finite starts again from silence.
        // Rare: one test for all lanes.
        if (broke.any())
            for (int i = 0; i < n; ++i)
                if (broke[i])
                    clear (i);
    }

    // One voice alone (mono): its lane without the loop around it.
    double processOne (int i, double x, double cutoff, double /*accentLevel*/, const Filter202Settings& s,
                       Retune /*retune*/) noexcept
    {
        double out = 0.0;
        step (i, x, cutoff, 1.0, out, s);
        if (broke[i])
            clear (i);
        return out;
    }

    // k and comp depend on the resonance alone, which only moves while an
    // accent swells or decays; they are looked up lane by lane outside the
    // vector loop.
    void updateResonance (int i, double accentLevel, const Filter202Settings& s) noexcept
    {
        const double r = resonance (accentLevel, s.vcfRes);
        if (r == resonanceOfK[i])
            return;
        resonanceOfK[i] = r;
        const double base =
            static_cast<double> (lookupCurve (static_cast<float> (r), quorvexdata::rf, quorvexdata::resPeakDb))
            / ladderData::fullPeakDb * ladderData::fullFeedback;
        // Above r = 9 the feedback rises steeply toward self-oscillation.
        k[i] = r > ladderData::steepFrom ? (ladderData::selfOscillation - base) * (r - ladderData::steepFrom) + base
                                         : base;
        // Make up the passband loss that the feedback causes.
        comp[i] = (k[i] + 1.0) / (base + 1.0);
    }

    // One lane's sample: straight-line arithmetic and selections only.
    void step (int i, double x, double cutoff, double liveValue, double& out, const Filter202Settings& s) noexcept
    {
        const bool live = liveValue != 0.0;
        const double x1 = tanhViaExp (x, ladderData::preDrive) * ladderData::preLevel;

        // A non-finite cutoff reads as the 5 Hz floor.
        constexpr double floor = quorvexdata::lowestCutoffHz;
        const double fc = lesser (greater (isFiniteValue (cutoff) ? cutoff : floor, floor), s.top);
        const double gain = onePoleGain (s.piOverFs * fc);

        // The constant folds: no division per sample.
        const double u0 = tanhViaExp (x1, ladderData::inputDrive) * (ladderData::inputLevel / ladderData::inputDrive);

        // The ladder output is G^4 u + S / (1 + g); the feedback is solved
        // for that (zero-delay feedback) with a tanh on its state part.
        // 1 / (1 + g) is 1 - G.
        const double l0 = ladder[0][i], l1 = ladder[1][i], l2 = ladder[2][i], l3 = ladder[3][i];
        const double S = ((l0 * gain + l1) * gain + l2) * gain + l3;
        const double fb = tanhViaExp (S * (1.0 - gain), ladderData::feedbackDrive);

        const double gain2 = gain * gain;
        // The divisor does not depend on the feedback: its reciprocal is
        // found beside the feedback's tanh, which then needs one product.
        const double solve = 1.0 / (k[i] * gain2 * gain2 + 1.0);
        double a = (u0 - k[i] * fb * (1.0 / ladderData::feedbackDrive)) * solve; // the constant folds
        double next[4];
        const double states[4] = { l0, l1, l2, l3 };
        for (int stage = 0; stage < 4; ++stage)
        {
            const double v = (a - states[stage]) * gain;
            const double y = states[stage] + v;
            next[stage] = y + v;
            a = y;
        }

        const double y = comp[i] * tanhViaExp (a, ladderData::outputDrive) * ladderData::outputLevel;
        // A non-finite output silences the sample and clears the ladder
        // (after the lanes' loop, so that the next sample's states do not
        // wait for this check).
        const bool bad = ! isFiniteValue (y);
        commit<N> (live, i,
                   { { ladder[0], next[0] }, { ladder[1], next[1] }, { ladder[2], next[2] }, { ladder[3], next[3] } });
        const double mark = bad ? 1.0 : 0.0;
        broke.mark[i] = live ? mark : 0.0;
        G[i] = gain;
        out = live && ! bad ? y : 0.0;
    }

    void clear (int i) noexcept
    {
        for (auto& stage : ladder)
            stage[i] = 0.0;
    }
    void clearAll (int i) noexcept { clear (i); }

    // Once per block: a state that has gone non-finite or past 100 resets the
    // whole ladder.
    void sanitize (int i) noexcept
    {
        for (const auto& stage : ladder)
        {
            if (! std::isfinite (stage[i]) || std::abs (stage[i]) > 100.0)
            {
                clear (i);
                return;
            }
        }
    }
};
} // namespace quorvex
