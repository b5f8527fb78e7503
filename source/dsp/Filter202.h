#pragma once

#include <cmath>

#include "CalibrationTables.h"
#include "FastMath.h"
#include "ParamSnapshot.h"

// "MC-202" filter: four trapezoidal one-pole stages with saturating global
// feedback (zero-delay-feedback ladder, feedback estimated from the stage
// states), driven and shaped with tanh at input and output.
//
// Real-time only: one instance per voice, stepped on the audio thread.

namespace quorvex
{
struct Filter202Settings
{
    double sampleRate = 48000.0;
    double piOverFs = 3.14159265358979323846 / 48000.0; // prewarp argument per Hz
    float vcfRes = 0.0f; // `vcf_res`, 0..10
};

inline Filter202Settings makeFilter202Settings (const ParamSnapshot& p, double sampleRate) noexcept
{
    Filter202Settings s;
    s.sampleRate = sampleRate;
    s.piOverFs = 3.14159265358979323846 / sampleRate;
    s.vcfRes = p.vcf_res;
    return s;
}

struct Filter202
{
    double ladder[4] = { 0.0, 0.0, 0.0, 0.0 };

    // Coefficients of the current sample: the stages' one-pole gain
    // G = g / (1 + g) for the prewarped tuning g, and the feedback.
    double G = 0.0;
    double k = 0.0;
    double comp = 1.0;
    double resonanceOfK = std::nan (""); // the r that k and comp were computed for

    // Resonance seen by the ladder: accent adds up to 2, capped below the
    // point where the feedback would run away.
    static double resonance (double accentLevel, float vcfRes) noexcept
    {
        const double r = 2.0 * accentLevel + static_cast<double> (vcfRes);
        return r < 9.6 ? r : 9.6;
    }

    void set (double cutoff, double r, const Filter202Settings& s) noexcept
    {
        double fc = std::isfinite (cutoff) ? cutoff : 5.0;
        if (fc < 5.0)
            fc = 5.0;
        const double top = 0.45 * s.sampleRate;
        if (fc > top)
            fc = top;

        G = onePoleGain (s.piOverFs * fc);

        // k and comp depend on the resonance alone, which only moves while an
        // accent swells or decays.
        if (r != resonanceOfK)
        {
            resonanceOfK = r;
            const double base =
                static_cast<double> (lookupCurve (static_cast<float> (r), quorvexdata::rf, quorvexdata::resPeakDb))
                / 6.2 * 2.2;
            // Above r = 9 the feedback rises steeply toward self-oscillation.
            k = r > 9.0 ? (4.05 - base) * (r - 9.0) + base : base;
            // Make up the passband loss that the feedback causes.
            comp = (k + 1.0) / (base + 1.0);
        }
    }

    // One sample. x is the oscillator mix; cutoff in Hz from voiceCutoff (and
    // the stepper, which is off for this model).
    float process (float x, double cutoff, double accentLevel, const Filter202Settings& s) noexcept
    {
        const float x1 = tanhViaExp (1.25f * x) * 0.8f;
        set (cutoff, resonance (accentLevel, s.vcfRes), s);

        const float u0 = tanhViaExp (1.3f * x1) / 1.3f * 1.05f;

        // The ladder output is G^4 u + S / (1 + g); the feedback is solved
        // for that (zero-delay feedback) with a tanh on its state part.
        // 1 / (1 + g) is 1 - G.
        const double S = ((ladder[0] * G + ladder[1]) * G + ladder[2]) * G + ladder[3];
        const double fb = tanhViaExp (0.8 * S * (1.0 - G));

        double a = (static_cast<double> (u0) - k * fb / 0.8) / (k * G * G * G * G + 1.0);
        for (double& st : ladder)
        {
            const double v = (a - st) * G;
            const double y = st + v;
            st = y + v;
            a = y;
        }

        const float out = static_cast<float> (comp) * tanhViaExp (1.1f * static_cast<float> (a)) * 0.909f;
        if (! std::isfinite (out))
        {
            clear();
            return 0.0f;
        }
        return out;
    }

    void clear() noexcept
    {
        for (double& st : ladder)
            st = 0.0;
    }

    // Once per block: a state that has gone non-finite or past 100 resets the
    // whole ladder.
    void sanitize() noexcept
    {
        for (const double st : ladder)
        {
            if (! std::isfinite (st) || std::abs (st) > 100.0)
            {
                clear();
                return;
            }
        }
    }
};
} // namespace quorvex
