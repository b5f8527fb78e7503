#pragma once

#include <algorithm>
#include <cmath>

#include "CalibrationTables.h"
#include "FastMath.h"
#include "Filter202.h"
#include "ParamSnapshot.h"

// "TB-303" and "Vazarov" filter: three trapezoidal one-pole low-pass stages
// in series without feedback; the resonance is added afterwards as a tuned
// band-pass peak (trapezoidal state-variable section) plus a one-pole bass
// loss, with half of that loss made up in gain. "TB-303" ends in a 55 Hz
// high-pass.
//
// Real-time only: one instance per voice, stepped on the audio thread.

namespace quorvex
{
struct Filter303Settings
{
    bool vazarov = false;      // else "TB-303"
    double sampleRate = 48000.0;
    double piOverFs = 3.14159265358979323846 / 48000.0; // prewarp argument per Hz
    double top = 0.45 * 48000.0; // highest frequency any section is tuned to
    double vcfRes = 0.0;
    double accentToRes = 2.0;  // 2 for "TB-303", 0 for "Vazarov"
    double accentCutoff = 0.2; // "TB-303": accent raises fc by this factor
    double resFreqRatio = 1.0; // "TB-303": peak frequency over fc
    double R = 0.2;            // 1 / (2Q) of the peak section
    double mult1 = 1.8;        // second and third pole over the first
    double mult2 = 4.0;
    double hpG = 0.0;          // "TB-303" 55 Hz high-pass, G = g / (1 + g)
};

inline Filter303Settings makeFilter303Settings (const ParamSnapshot& p, double sampleRate) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    Filter303Settings s;
    s.vazarov = p.modelIndex() == kModelVazarov;
    s.sampleRate = sampleRate;
    s.piOverFs = pi / sampleRate;
    s.top = 0.45 * sampleRate;
    s.vcfRes = static_cast<double> (p.vcf_res);
    s.accentToRes = s.vazarov ? 0.0 : 2.0;
    s.accentCutoff = 0.2 + 0.045 * s.vcfRes;
    s.resFreqRatio = std::pow (2.0, 0.22 * s.vcfRes);
    const double q = (s.vazarov ? 3.0 : 2.5) + 0.6 * s.vcfRes;
    s.R = 1.0 / (2.0 * q);
    s.mult1 = s.vazarov ? 1.0 : 1.8;
    s.mult2 = s.vazarov ? 60.0 : 4.0;
    const double gh = std::tan (55.0 * pi / sampleRate);
    s.hpG = gh / (1.0 + gh);
    return s;
}

struct Filter303
{
    double tri3[3] = { 0.0, 0.0, 0.0 }; // low-pass stage states
    double svf[2] = { 0.0, 0.0 };       // peak section ic1, ic2
    double lowState = 0.0;              // bass-loss low-pass
    double hp55 = 0.0;                  // "TB-303" high-pass

    // Coefficients of the current sample: the one-pole gains G = g / (1 + g)
    // of the three low-pass stages and the bass-loss low-pass, the peak
    // section's g as a ratio (it is divided once together with the
    // section's own denominator), its damping and the section gains.
    double G1 = 0.0, G2 = 0.0, G3 = 0.0, GLow = 0.0;
    TanRatio peakTan { 0.0, 1.0 };
    double R = 0.2, peakGain = 1.0, bassGain = 1.0;

    // Values that follow from the resonance alone, kept until it moves.
    float resonanceOfGains = std::nanf ("");
    bool vazarovGains = false;
    float bassDb = 0.0f;
    float makeUpGain = 1.0f;
    CachedOnePoleGain gain3;

    // One sample. x is the oscillator mix; cutoff in Hz from voiceCutoff and
    // the stepper.
    float process (float x, double cutoff, double accentLevel, const Filter303Settings& s) noexcept
    {
        double re = accentLevel * s.accentToRes + s.vcfRes;
        re = re < 0.0 ? 0.0 : (re > 10.0 ? 10.0 : re);
        const float ref = static_cast<float> (re);
        // The curves and their gains only change while the resonance moves.
        if (ref != resonanceOfGains || s.vazarov != vazarovGains)
        {
            resonanceOfGains = ref;
            vazarovGains = s.vazarov;
            const float peakDb = lookupCurve (ref, quorvexdata::rf, s.vazarov ? quorvexdata::resPkBB : quorvexdata::resPk303);
            bassDb = lookupCurve (ref, quorvexdata::rf, s.vazarov ? quorvexdata::resBassBB : quorvexdata::resBass303);
            peakGain = std::pow (10.0, static_cast<double> (peakDb) / 20.0);
            bassGain = std::pow (10.0, static_cast<double> (bassDb) / 20.0);
            makeUpGain = std::pow (10.0f, -bassDb / 40.0f);
        }

        double fc, fr;
        if (s.vazarov)
        {
            fc = cutoff * (1.0 - 0.1 * accentLevel); // accent darkens, resonance untouched
            fr = 2.5 * fc;
        }
        else
        {
            fc = cutoff * (1.0 + accentLevel * s.accentCutoff);
            fr = s.resFreqRatio * fc;
        }

        // Every tuned frequency is at most `top`, 0.45 fs: the prewarp's range.
        const double top = s.top;
        const double fcc = std::min (std::max (fc, 5.0), top);
        G1 = onePoleGain (s.piOverFs * fcc);
        // "Vazarov" tunes the second pole with the first.
        G2 = s.mult1 == 1.0 ? G1 : onePoleGain (s.piOverFs * std::min (top, s.mult1 * fcc));
        G3 = gain3 (s.piOverFs * std::min (top, s.mult2 * fcc));
        const double frc = std::min (std::max (fr, 20.0), top);
        peakTan = tanRatio (s.piOverFs * frc);
        GLow = onePoleGain (s.piOverFs * std::min (top, 0.35 * frc));
        R = s.R;

        const float u = tanhViaExp (1.7f * x) / 1.7f * 1.12f;

        const double gains[3] = { G1, G2, G3 };
        double a = static_cast<double> (u);
        for (int i = 0; i < 3; ++i)
        {
            const double v = (a - tri3[i]) * gains[i];
            const double y = tri3[i] + v;
            tri3[i] = y + v;
            a = y;
        }

        float lpf = tanhViaExp (1.2f * static_cast<float> (a)) * 0.833f;
        if (! std::isfinite (lpf))
        {
            clearLowpass();
            lpf = 0.0f;
        }
        const double lp = static_cast<double> (lpf);

        // Resonance peak: band-pass of a trapezoidal state-variable section,
        //   bp = ((lp - ic2) g + ic1) / ((2R + g) g + 1),   lp2 = ic2 + g bp,
        // with g = N / D multiplied out so that one division serves both.
        const double N = peakTan.numerator;
        const double D = peakTan.denominator;
        const double m = ((lp - svf[1]) * N + svf[0] * D) / ((2.0 * R * D + N) * N + D * D);
        const double bp = D * m;
        const double lps = svf[1] + N * m;
        svf[0] = 2.0 * bp - svf[0];
        svf[1] = 2.0 * lps - svf[1];

        // Bass loss.
        const double vl = (lp - lowState) * GLow;
        const double low = lowState + vl;
        lowState = low + vl;

        double y = lp + (peakGain - 1.0) * 2.0 * R * bp + (bassGain - 1.0) * low;
        if (! std::isfinite (y))
        {
            clearPeak();
            y = 0.0;
        }

        if (! s.vazarov)
        {
            const double vh = (y - hp55) * s.hpG;
            const double l = hp55 + vh;
            hp55 = l + vh;
            y -= l;
        }

        // Restore half of the bass loss (in dB).
        return makeUpGain * static_cast<float> (y);
    }

    void clearLowpass() noexcept
    {
        for (double& st : tri3)
            st = 0.0;
    }

    void clearPeak() noexcept
    {
        svf[0] = svf[1] = 0.0;
        lowState = 0.0;
    }

    // Once per block: states that have gone non-finite or past 100 reset
    // their section.
    void sanitize() noexcept
    {
        for (const double st : tri3)
        {
            if (! std::isfinite (st) || std::abs (st) > 100.0)
            {
                clearLowpass();
                break;
            }
        }

        const auto bad = [] (double v) { return ! std::isfinite (v) || std::abs (v) > 100.0; };
        if (bad (svf[0]) || bad (svf[1]) || ! std::isfinite (lowState))
            clearPeak();
    }
};

// Once per block for every voice, whatever the model: the ladder, the three
// low-pass stages, and the peak section with the bass-loss state.
inline void sanitizeFilterStates (Filter202& ladder, Filter303& lowpass3) noexcept
{
    ladder.sanitize();
    lowpass3.sanitize();
}

// When a voice's output turns non-finite: both models' low-pass states.
inline void clearLowpassStates (Filter202& ladder, Filter303& lowpass3) noexcept
{
    ladder.clear();
    lowpass3.clearLowpass();
}
} // namespace quorvex
