#pragma once

#include <algorithm>
#include <cmath>

#include "CalibrationTables.h"
#include "FastMath.h"
#include "Lanes.h"
#include "params/ParamSnapshot.h"

// "TB-303" and "Vazarov" filter: three trapezoidal one-pole low-pass stages
// in series without feedback; the resonance is added afterwards as a tuned
// band-pass peak (trapezoidal state-variable section) plus a one-pole bass
// loss, with half of that loss made up in gain. "TB-303" ends in a 55 Hz
// high-pass.
//
// Real-time only: stepped on the audio thread, the voices side by side.

namespace quorvex
{
struct Filter303Settings
{
    bool vazarov = false;                               // else "TB-303"
    double piOverFs = 3.14159265358979323846 / 48000.0; // prewarp argument per Hz
    double top = 0.45 * 48000.0;                        // highest frequency any section is tuned to
    double vcfRes = 0.0;
    double accentToRes = 2.0;  // 2 for "TB-303", 0 for "Vazarov"
    double accentCutoff = 0.2; // "TB-303": accent raises fc by this factor
    double resFreqRatio = 1.0; // "TB-303": peak frequency over fc
    double R = 0.2;            // 1 / (2Q) of the peak section
    double mult1 = 1.8;        // second and third pole over the first
    double mult2 = 4.0;
    double hpG = 0.0;     // "TB-303" 55 Hz high-pass, G = g / (1 + g)
    double topGain = 0.0; // one-pole gain of a pole tuned to `top`
};

inline Filter303Settings makeFilter303Settings (const ParamSnapshot& p, double sampleRate) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    Filter303Settings s;
    s.vazarov = p.modelIndex() == kModelVazarov;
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
    s.topGain = onePoleGain (s.piOverFs * s.top);
    return s;
}

// The filters of up to N voices, one lane each, stepped together.
template <int N>
struct Filter303Lanes
{
    double tri3[3][N] {};  // low-pass stage states
    double svf[2][N] {};   // peak section ic1, ic2
    double lowState[N] {}; // bass-loss low-pass
    double hp55[N] {};     // "TB-303" high-pass

    // Coefficients: the one-pole gains G = g / (1 + g) of the three
    // low-pass stages and the bass-loss low-pass, and the peak section's g
    // as a ratio (it is divided once together with the section's own
    // denominator). They follow the cutoff, the accent and the block's
    // settings alone, so they are kept with the values they were tuned for
    // and recomputed only on a sample where one of those moved: a settled
    // envelope holds the cutoff for good, the "Vazarov" stepper for a
    // hundred samples and more.
    double G1[N] {}, G2[N] {}, G3[N] {}, GLow[N] {};
    double peakNumerator[N] {}, peakDenominator[N] {};
    double peakScale[N] {}; // 1 / the peak section's denominator, below
    double tunedCutoff[N] {}, tunedAccent[N] {};
    Filter303Settings tunedSettings;
    int tunedFirst = 0, tunedEnd = 0; // the lanes tuned with tunedSettings

    // 1 where the sample just stepped found a section's output not finite:
    // clearBrokenSections then clears that section of the lane.
    double lowpassBroke[N] {}, peakBroke[N] {};

    // Values that follow from the resonance alone, kept until it moves.
    float resonanceOfGains[N];
    bool vazarovGains[N] {};
    double peakGain[N], bassGain[N];
    double makeUpGain[N];

    Filter303Lanes() noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            resonanceOfGains[i] = std::nanf ("");
            peakGain[i] = bassGain[i] = 1.0;
            makeUpGain[i] = 1.0;
        }
    }

    // One sample of lanes [0, n). x is each voice's oscillator mix, cutoff
    // in Hz from voiceCutoff and the stepper; a lane whose live value is 0
    // keeps its states and gives 0. Every lane value is a double, so the
    // vector loop holds as many lanes as a register holds doubles. The
    // resonance follows the accent through updateResonance, called whenever
    // the accent may have moved.
    void process (const double* __restrict x, const double* __restrict cutoff, const double* __restrict accentLevel,
                  const double* __restrict live, double* __restrict out, int n, const Filter303Settings& s,
                  Retune retune) noexcept
    {
        // A copy the lanes cannot alias; the model is fixed for the block,
        // so each has its own loop without the branch.
        const Filter303Settings settings = s;
        if (retune == Retune::always || needsTuning (cutoff, accentLevel, n, settings))
        {
            // Loops, not unrolled: the vectoriser takes a loop whole.
            if (settings.vazarov)
#pragma GCC unroll 1
                for (int i = 0; i < n; ++i)
                    tune<true> (i, cutoff[i], accentLevel[i], settings);
            else
#pragma GCC unroll 1
                for (int i = 0; i < n; ++i)
                    tune<false> (i, cutoff[i], accentLevel[i], settings);
            noteTuning (settings, retune, 0, n);
        }
        if (settings.vazarov)
            for (int i = 0; i < n; ++i)
                step<true> (i, x[i], live[i], out[i], settings);
        else
            for (int i = 0; i < n; ++i)
                step<false> (i, x[i], live[i], out[i], settings);
        clearBrokenSections (0, n);
    }

    // One voice alone (mono): its lane without the loop around it.
    double processOne (int i, double x, double cutoff, double accentLevel, const Filter303Settings& s,
                       Retune retune) noexcept
    {
        if (retune == Retune::always || needsTuning (&cutoff, &accentLevel, 1, s, i))
        {
            if (s.vazarov)
                tune<true> (i, cutoff, accentLevel, s);
            else
                tune<false> (i, cutoff, accentLevel, s);
            noteTuning (s, retune, i, i + 1);
        }
        double out = 0.0;
        if (s.vazarov)
            step<true> (i, x, 1.0, out, s);
        else
            step<false> (i, x, 1.0, out, s);
        if (lowpassBroke[i] + peakBroke[i] != 0.0)
            clearBrokenSections (i, i + 1);
        return out;
    }

    // Whether lanes [first, first + n) need new coefficients: the settings
    // changed, or a lane's cutoff or accent did (compared bit for bit, so a
    // NaN that stays one keeps the coefficients it gave).
    bool needsTuning (const double* cutoff, const double* accentLevel, int n, const Filter303Settings& s,
                      int first = 0) const noexcept
    {
        if (first < tunedFirst || first + n > tunedEnd || ! sameTuning (s, tunedSettings))
            return true;
        uint64_t moved = 0;
#pragma GCC unroll 1
        for (int i = 0; i < n; ++i)
            moved |=
                bitsChanged (cutoff[i], tunedCutoff[first + i]) | bitsChanged (accentLevel[i], tunedAccent[first + i]);
        return moved != 0;
    }

    // Lanes [first, end) were tuned with s. Recorded only where the next
    // sample compares them.
    void noteTuning (const Filter303Settings& s, Retune retune, int first, int end) noexcept
    {
        const bool compared = retune == Retune::whenMoved;
        tunedFirst = first;
        tunedEnd = compared ? end : first;
        if (compared)
            tunedSettings = s;
    }

    // The settings the coefficients depend on.
    static bool sameTuning (const Filter303Settings& a, const Filter303Settings& b) noexcept
    {
        return a.vazarov == b.vazarov && a.piOverFs == b.piOverFs && a.top == b.top && a.accentCutoff == b.accentCutoff
            && a.resFreqRatio == b.resFreqRatio && a.mult1 == b.mult1 && a.mult2 == b.mult2 && a.topGain == b.topGain
            && a.R == b.R;
    }

    // The resonance curves and their gains change only while the resonance
    // moves, so they are looked up lane by lane outside the vector loop.
    void updateResonance (int i, double accentLevel, const Filter303Settings& s) noexcept
    {
        double re = accentLevel * s.accentToRes + s.vcfRes;
        re = re < 0.0 ? 0.0 : (re > 10.0 ? 10.0 : re);
        const float ref = static_cast<float> (re);
        if (ref != resonanceOfGains[i] || s.vazarov != vazarovGains[i])
        {
            resonanceOfGains[i] = ref;
            vazarovGains[i] = s.vazarov;
            const float peakDb =
                lookupCurve (ref, quorvexdata::rf, s.vazarov ? quorvexdata::resPkBB : quorvexdata::resPk303);
            const float bassDb =
                lookupCurve (ref, quorvexdata::rf, s.vazarov ? quorvexdata::resBassBB : quorvexdata::resBass303);
            peakGain[i] = gainOfDecibels (static_cast<double> (peakDb));
            bassGain[i] = gainOfDecibels (static_cast<double> (bassDb));
            makeUpGain[i] = gainOfDecibels (static_cast<double> (-bassDb) / 2.0);
        }
    }

    // One lane's coefficients for its cutoff and accent: straight-line
    // arithmetic and selections only.
    template <bool vazarov>
    void tune (int i, double cutoff, double accentLevel, const Filter303Settings& s) noexcept
    {
        // "Vazarov": accent darkens and leaves the resonance alone.
        const double fc = vazarov ? cutoff * (1.0 - 0.1 * accentLevel) : cutoff * (1.0 + accentLevel * s.accentCutoff);
        const double fr = vazarov ? 2.5 * fc : s.resFreqRatio * fc;

        // Every tuned frequency is at most `top`, 0.45 fs: the prewarp's range.
        const double top = s.top;
        const double fcc = lesser (greater (fc, 5.0), top);
        const double g1 = onePoleGain (s.piOverFs * fcc);
        // "Vazarov" tunes the second pole with the first.
        const double g2 = vazarov ? g1 : onePoleGain (s.piOverFs * lesser (top, s.mult1 * fcc));
        // A third pole pinned at the top ("Vazarov" nearly always) has the block's gain.
        const double f3 = s.mult2 * fcc;
        const double g3 = f3 >= top ? s.topGain : onePoleGain (s.piOverFs * f3);
        const double frc = lesser (greater (fr, 20.0), top);
        const TanRatio peak = tanRatio (s.piOverFs * frc);
        const double gLow = onePoleGain (s.piOverFs * lesser (top, 0.35 * frc));

        G1[i] = g1;
        G2[i] = g2;
        G3[i] = g3;
        GLow[i] = gLow;
        peakNumerator[i] = peak.numerator;
        peakDenominator[i] = peak.denominator;
        const double pn = peak.numerator, pd = peak.denominator;
        peakScale[i] = 1.0 / ((2.0 * s.R * pd + pn) * pn + pd * pd);
        tunedCutoff[i] = cutoff;
        tunedAccent[i] = accentLevel;
    }

    // One lane's sample with its coefficients: straight-line arithmetic and
    // selections only.
    template <bool vazarov>
    void step (int i, double x, double liveValue, double& out, const Filter303Settings& s) noexcept
    {
        const bool live = liveValue != 0.0;
        const double g1 = G1[i], g2 = G2[i], g3 = G3[i], gLow = GLow[i];

        double a = tanhViaExp (x, 1.7) * (1.12 / 1.7); // the constant folds: no division per sample
        double t0 = tri3[0][i], t1 = tri3[1][i], t2 = tri3[2][i];
        {
            const double v = (a - t0) * g1;
            const double y = t0 + v;
            t0 = y + v;
            a = y;
        }
        {
            const double v = (a - t1) * g2;
            const double y = t1 + v;
            t1 = y + v;
            a = y;
        }
        {
            const double v = (a - t2) * g3;
            const double y = t2 + v;
            t2 = y + v;
            a = y;
        }

        // A non-finite low-pass output clears the three stages.
        const double lpf = tanhViaExp (a, 1.2) * 0.833;
        const bool lowpassBad = ! isFiniteValue (lpf);
        const double lp = lowpassBad ? 0.0 : lpf;

        // Resonance peak: band-pass of a trapezoidal state-variable section,
        //   bp = ((lp - ic2) g + ic1) / ((2R + g) g + 1),   lp2 = ic2 + g bp,
        // with g = N / D multiplied out so that one division serves both; the
        // division is by a value of the tuning alone (peakScale).
        const double pn = peakNumerator[i];
        const double pd = peakDenominator[i];
        const double ic1 = svf[0][i], ic2 = svf[1][i];
        const double m = ((lp - ic2) * pn + ic1 * pd) * peakScale[i];
        const double bp = pd * m;
        const double lps = ic2 + pn * m;

        // Bass loss.
        const double vl = (lp - lowState[i]) * gLow;
        const double low = lowState[i] + vl;

        double y = lp + (peakGain[i] - 1.0) * 2.0 * s.R * bp + (bassGain[i] - 1.0) * low;
        // A non-finite result clears the peak section and the bass loss.
        const bool peakBad = ! isFiniteValue (y);
        y = peakBad ? 0.0 : y;

        // "TB-303" ends in the 55 Hz high-pass.
        const double vh = (y - hp55[i]) * s.hpG;
        const double l = hp55[i] + vh;
        const double hpState = vazarov ? hp55[i] : l + vh;
        y = vazarov ? y : y - l;

        // The states move on whatever the outputs were; a broken section is
        // cleared after the lanes' loop (clearBrokenSections), so that the
        // next sample's states do not wait for this sample's checks.
        tri3[0][i] = live ? t0 : tri3[0][i];
        tri3[1][i] = live ? t1 : tri3[1][i];
        tri3[2][i] = live ? t2 : tri3[2][i];
        svf[0][i] = live ? 2.0 * bp - ic1 : ic1;
        svf[1][i] = live ? 2.0 * lps - ic2 : ic2;
        lowState[i] = live ? low + vl : lowState[i];
        hp55[i] = live ? hpState : hp55[i];
        const double lowpassMark = lowpassBad ? 1.0 : 0.0;
        const double peakMark = peakBad ? 1.0 : 0.0;
        lowpassBroke[i] = live ? lowpassMark : 0.0;
        peakBroke[i] = live ? peakMark : 0.0;

        // Restore half of the bass loss (in dB).
        out = live ? makeUpGain[i] * y : 0.0;
    }

    // After a sample: the sections whose output was not finite start again
    // from silence, in lanes [first, end). Rare: one test for all lanes.
    void clearBrokenSections (int first, int end) noexcept
    {
        if (! anyLane (lowpassBroke) && ! anyLane (peakBroke))
            return;
        for (int i = first; i < end; ++i)
        {
            if (lowpassBroke[i] != 0.0)
                clearLowpass (i);
            if (peakBroke[i] != 0.0)
                clearPeak (i);
        }
    }

    void clearLowpass (int i) noexcept
    {
        for (auto& stage : tri3)
            stage[i] = 0.0;
    }

    void clearPeak (int i) noexcept
    {
        svf[0][i] = svf[1][i] = 0.0;
        lowState[i] = 0.0;
    }

    // Once per block: states that have gone non-finite or past 100 reset
    // their section.
    void sanitize (int i) noexcept
    {
        const auto bad = [] (double v) { return ! std::isfinite (v) || std::abs (v) > 100.0; };
        if (bad (tri3[0][i]) || bad (tri3[1][i]) || bad (tri3[2][i]))
            clearLowpass (i);
        if (bad (svf[0][i]) || bad (svf[1][i]) || ! std::isfinite (lowState[i]))
            clearPeak (i);
    }
};
} // namespace quorvex
