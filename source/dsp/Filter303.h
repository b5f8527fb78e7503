#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CalibrationTables.h"
#include "FastMath.h"
#include "Lanes.h"
#include "params/ParamSnapshot.h"

// The three-pole filter of "TB-303" and "Vazarov": three trapezoidal
// one-pole low-pass stages in series without feedback; the resonance is
// added afterwards as a tuned band-pass peak (trapezoidal state-variable
// section) plus a one-pole bass loss, with half of that loss made up in gain.
// Each model voices it its own way (Voicing303, VoicingVazarov); "TB-303"
// ends in a 55 Hz high-pass. Both voicings run on the same states, so a
// switch between them continues from where the other left them.
//
// Real-time only: stepped on the audio thread, the voices side by side.

namespace quorvex
{
namespace threePoleData = quorvexdata::threePole;

// The two voicings of the three-pole filter, as types: each is a filter of
// its own (ThreePoleFilter), on the same states.
struct Voicing303
{
    static constexpr double id = 0.0;
    static constexpr double accentToResonance = 2.0; // accent adds resonance and brightens
    static constexpr bool accentDarkens = false;
    static constexpr double baseQ = 2.5;
    static constexpr double secondPole = 1.8; // second and third pole over the first
    static constexpr double thirdPole = 4.0;
    static constexpr bool highPass55 = true;
    static constexpr const float (&peakDb)[6] = quorvexdata::resPk303;
    static constexpr const float (&bassDb)[6] = quorvexdata::resBass303;
};

struct VoicingVazarov
{
    static constexpr double id = 1.0;
    static constexpr double accentToResonance = 0.0; // accent darkens and leaves the resonance alone
    static constexpr bool accentDarkens = true;
    static constexpr double baseQ = 3.0;
    static constexpr double secondPole = 1.0; // tuned with the first
    static constexpr double thirdPole = 60.0; // nearly always pinned at the top
    static constexpr bool highPass55 = false;
    static constexpr const float (&peakDb)[6] = quorvexdata::resPkBB;
    static constexpr const float (&bassDb)[6] = quorvexdata::resBassBB;
};

// The block's settings; every field is a tuning input, so the coefficient
// cache compares the whole record (sameTuning).
struct Filter303Settings
{
    double voicing = Voicing303::id;
    double piOverFs = 3.14159265358979323846 / 48000.0; // prewarp argument per Hz
    double top = quorvexdata::filterTop * 48000.0;      // highest frequency any section is tuned to
    double vcfRes = 0.0;
    double accentToRes = 2.0;  // the voicing's
    double accentCutoff = 0.2; // "TB-303": accent raises fc by this factor
    double resFreqRatio = 1.0; // "TB-303": peak frequency over fc
    double R = 0.2;            // 1 / (2Q) of the peak section
    double mult1 = 1.8;        // second and third pole over the first
    double mult2 = 4.0;
    double hpG = 0.0;     // 55 Hz high-pass, G = g / (1 + g)
    double topGain = 0.0; // one-pole gain of a pole tuned to `top`
};
// Doubles only, no padding: equal bytes are equal settings.
static_assert (sizeof (Filter303Settings) == 12 * sizeof (double));

inline bool sameTuning (const Filter303Settings& a, const Filter303Settings& b) noexcept
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

template <class Voicing>
inline Filter303Settings makeFilter303Settings (const ParamSnapshot& p, double sampleRate) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    Filter303Settings s;
    s.voicing = Voicing::id;
    s.piOverFs = pi / sampleRate;
    s.top = quorvexdata::filterTop * sampleRate;
    s.vcfRes = static_cast<double> (p.vcf_res);
    s.accentToRes = Voicing::accentToResonance;
    s.accentCutoff = threePoleData::accentCutoffBase + threePoleData::accentCutoffPerRes * s.vcfRes;
    s.resFreqRatio = std::pow (2.0, threePoleData::peakOctavesPerRes * s.vcfRes);
    const double q = Voicing::baseQ + threePoleData::qPerRes * s.vcfRes;
    s.R = 1.0 / (2.0 * q);
    s.mult1 = Voicing::secondPole;
    s.mult2 = Voicing::thirdPole;
    const double gh = std::tan (threePoleData::highPassHz * pi / sampleRate);
    s.hpG = gh / (1.0 + gh);
    s.topGain = onePoleGain (s.piOverFs * s.top);
    return s;
}

// The states of up to N voices' three-pole filters, one lane each, and
// the stepping of both voicings on them (ThreePoleFilter below is the
// filter type of each voicing).
template <int N>
struct ThreePoleLanes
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

    // Where the sample just stepped found a section's output not finite:
    // clearBrokenSections then clears that section of the lane.
    LaneMask<N> lowpassBroke, peakBroke;

    // Values that follow from the resonance alone, kept until it or the
    // voicing moves.
    float resonanceOfGains[N];
    double voicingOfGains[N] {};
    double peakGain[N], bassGain[N];
    double makeUpGain[N];

    ThreePoleLanes() noexcept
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
    template <class Voicing>
    void process (const double* __restrict x, const double* __restrict cutoff, const double* __restrict accentLevel,
                  const double* __restrict live, double* __restrict out, int n, const Filter303Settings& s,
                  Retune retune) noexcept
    {
        // A copy the lanes cannot alias.
        const Filter303Settings settings = s;
        if (retune == Retune::always || needsTuning (cutoff, accentLevel, n, settings))
        {
            // A loop, not unrolled: the vectoriser takes a loop whole.
#pragma GCC unroll 1
            for (int i = 0; i < n; ++i)
                tune<Voicing> (i, cutoff[i], accentLevel[i], settings);
            noteTuning (settings, retune, 0, n);
        }
        for (int i = 0; i < n; ++i)
            step<Voicing> (i, x[i], live[i], out[i], settings);
        clearBrokenSections (0, n);
    }

    // One voice alone (mono): its lane without the loop around it.
    template <class Voicing>
    double processOne (int i, double x, double cutoff, double accentLevel, const Filter303Settings& s,
                       Retune retune) noexcept
    {
        if (retune == Retune::always || needsTuning (&cutoff, &accentLevel, 1, s, i))
        {
            tune<Voicing> (i, cutoff, accentLevel, s);
            noteTuning (s, retune, i, i + 1);
        }
        double out = 0.0;
        step<Voicing> (i, x, 1.0, out, s);
        if (lowpassBroke[i] || peakBroke[i])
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

    // The resonance curves and their gains change only while the resonance
    // moves, so they are looked up lane by lane outside the vector loop.
    template <class Voicing>
    void updateResonance (int i, double accentLevel, const Filter303Settings& s) noexcept
    {
        double re = accentLevel * s.accentToRes + s.vcfRes;
        re = re < 0.0 ? 0.0 : (re > 10.0 ? 10.0 : re);
        const float ref = static_cast<float> (re);
        if (ref != resonanceOfGains[i] || voicingOfGains[i] != Voicing::id)
        {
            resonanceOfGains[i] = ref;
            voicingOfGains[i] = Voicing::id;
            const float peakDb = lookupCurve (ref, quorvexdata::rf, Voicing::peakDb);
            const float bassDb = lookupCurve (ref, quorvexdata::rf, Voicing::bassDb);
            peakGain[i] = gainOfDecibels (static_cast<double> (peakDb));
            bassGain[i] = gainOfDecibels (static_cast<double> (bassDb));
            makeUpGain[i] = gainOfDecibels (static_cast<double> (-bassDb) / 2.0);
        }
    }

    // One lane's coefficients for its cutoff and accent: straight-line
    // arithmetic and selections only.
    template <class Voicing>
    void tune (int i, double cutoff, double accentLevel, const Filter303Settings& s) noexcept
    {
        // A darkening voicing lowers the cutoff on accent and puts its peak
        // at a fixed 2.5 times it; the other raises both with the resonance.
        const double fc = Voicing::accentDarkens ? cutoff * (1.0 - threePoleData::accentDarkening * accentLevel)
                                                 : cutoff * (1.0 + accentLevel * s.accentCutoff);
        const double fr = Voicing::accentDarkens ? threePoleData::darkPeakRatio * fc : s.resFreqRatio * fc;

        // Every tuned frequency is at most `top`, 0.45 fs: the prewarp's range.
        const double top = s.top;
        const double fcc = lesser (greater (fc, quorvexdata::lowestCutoffHz), top);
        const double g1 = onePoleGain (s.piOverFs * fcc);
        // A second pole tuned with the first has its gain.
        const double g2 = Voicing::secondPole == 1.0 ? g1 : onePoleGain (s.piOverFs * lesser (top, s.mult1 * fcc));
        // A third pole pinned at the top ("Vazarov" nearly always) has the block's gain.
        const double f3 = s.mult2 * fcc;
        const double g3 = f3 >= top ? s.topGain : onePoleGain (s.piOverFs * f3);
        const double frc = lesser (greater (fr, quorvexdata::lowestPeakHz), top);
        const TanRatio peak = tanRatio (s.piOverFs * frc);
        const double gLow = onePoleGain (s.piOverFs * lesser (top, threePoleData::bassLossRatio * frc));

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
    template <class Voicing>
    void step (int i, double x, double liveValue, double& out, const Filter303Settings& s) noexcept
    {
        const bool live = liveValue != 0.0;
        const double g1 = G1[i], g2 = G2[i], g3 = G3[i], gLow = GLow[i];

        // The constant folds: no division per sample.
        double a = tanhViaExp (x, threePoleData::inputDrive) * (threePoleData::inputLevel / threePoleData::inputDrive);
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
        const double lpf = tanhViaExp (a, threePoleData::lowpassDrive) * threePoleData::lowpassLevel;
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

        // The 55 Hz high-pass, where the voicing has it.
        const double vh = (y - hp55[i]) * s.hpG;
        const double l = hp55[i] + vh;
        const double hpState = Voicing::highPass55 ? l + vh : hp55[i];
        y = Voicing::highPass55 ? y - l : y;

        // The states move on whatever the outputs were; a broken section is
        // cleared after the lanes' loop (clearBrokenSections), so that the
        // next sample's states do not wait for this sample's checks.
        commit<N> (live, i,
                   { { tri3[0], t0 },
                     { tri3[1], t1 },
                     { tri3[2], t2 },
                     { svf[0], 2.0 * bp - ic1 },
                     { svf[1], 2.0 * lps - ic2 },
                     { lowState, low + vl },
                     { hp55, hpState } });
        const double lowpassMark = lowpassBad ? 1.0 : 0.0;
        const double peakMark = peakBad ? 1.0 : 0.0;
        lowpassBroke.mark[i] = live ? lowpassMark : 0.0;
        peakBroke.mark[i] = live ? peakMark : 0.0;

        // Restore half of the bass loss (in dB).
        out = live ? makeUpGain[i] * y : 0.0;
    }

    // After a sample: the sections whose output was not finite start again
    // from silence, in lanes [first, end). Rare: one test for all lanes.
    void clearBrokenSections (int first, int end) noexcept
    {
        if (! lowpassBroke.any() && ! peakBroke.any())
            return;
        for (int i = first; i < end; ++i)
        {
            if (lowpassBroke[i])
                clearLowpass (i);
            if (peakBroke[i])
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
// The filter of one voicing, on shared lanes: the lanes-filter contract
// (FilterBank.h) for "TB-303" (Voicing303) and "Vazarov" (VoicingVazarov).
template <int N, class Voicing>
struct ThreePoleFilter
{
    using Settings = Filter303Settings;
    ThreePoleLanes<N>& lanes;

    static Settings makeSettings (const ParamSnapshot& p, double sampleRate) noexcept
    {
        return makeFilter303Settings<Voicing> (p, sampleRate);
    }
    void process (const double* __restrict x, const double* __restrict cutoff, const double* __restrict accentLevel,
                  const double* __restrict live, double* __restrict out, int n, const Settings& s,
                  Retune retune) noexcept
    {
        lanes.template process<Voicing> (x, cutoff, accentLevel, live, out, n, s, retune);
    }
    double processOne (int i, double x, double cutoff, double accentLevel, const Settings& s, Retune retune) noexcept
    {
        return lanes.template processOne<Voicing> (i, x, cutoff, accentLevel, s, retune);
    }
    void updateResonance (int i, double accentLevel, const Settings& s) noexcept
    {
        lanes.template updateResonance<Voicing> (i, accentLevel, s);
    }
    void sanitize (int i) noexcept { lanes.sanitize (i); }
    void clear (int i) noexcept { lanes.clearLowpass (i); }
    void clearAll (int i) noexcept
    {
        lanes.clearLowpass (i);
        lanes.clearPeak (i);
    }
};
} // namespace quorvex
