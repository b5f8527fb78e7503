#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "FilterBank.h"
#include "OneVoiceFilter.h"

using namespace quorvex;

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kFs = 48000.0;
using cplx = std::complex<double>;

Filter303Settings settings (int model, float vcfRes, double fs = kFs)
{
    ParamSnapshot p;
    p.model = static_cast<float> (model);
    p.vcf_res = vcfRes;
    return makeFilterSettings (voiceModel (model).filter, p, fs).threePole;
}

// The three-pole lanes, each call stepped by the filter type of the voicing
// the settings were made for, as the model's filter steps them.
template <int N>
struct Filter303Lanes : ThreePoleLanes<N>
{
    template <class Call>
    decltype (auto) inVoicing (const Filter303Settings& s, Call&& call) noexcept
    {
        if (s.voicing == VoicingVazarov::id)
            return call (ThreePoleFilter<N, VoicingVazarov> { *this });
        return call (ThreePoleFilter<N, Voicing303> { *this });
    }
    void process (const double* x, const double* cutoff, const double* accentLevel, const double* live, double* out,
                  int n, const Filter303Settings& s, Retune retune) noexcept
    {
        inVoicing (s, [&] (auto f) { f.process (x, cutoff, accentLevel, live, out, n, s, retune); });
    }
    double processOne (int i, double x, double cutoff, double accentLevel, const Filter303Settings& s,
                       Retune retune) noexcept
    {
        return inVoicing (s, [&] (auto f) { return f.processOne (i, x, cutoff, accentLevel, s, retune); });
    }
    void updateResonance (int i, double accentLevel, const Filter303Settings& s) noexcept
    {
        inVoicing (s, [&] (auto f) { f.updateResonance (i, accentLevel, s); });
    }
};

double prewarp (double hz) { return std::tan (kPi * hz / kFs); }

using Filter303 = OneVoiceFilter<Filter303Lanes<1>, Filter303Settings>;

TanRatio peakTan (const Filter303& f) { return { f.peakNumerator[0], f.peakDenominator[0] }; }

// The filter keeps one-pole gains G = g / (1 + g); the tuning is g.
double tuning (double onePoleGain) { return onePoleGain / (1.0 - onePoleGain); }
double tuning (const TanRatio& r) { return r.numerator / r.denominator; }

// The prewarp approximation is within 4e-9 of tan.
::testing::AssertionResult tunedTo (double g, double expected)
{
    if (std::abs (g / expected - 1.0) < 1e-8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "g " << g << " expected " << expected;
}

// Steady-state output amplitude over input amplitude for a sine at `hz`
// (whole Hz: one second holds whole cycles).
double sineGain (int model, float vcfRes, double cutoff, double hz, Filter303* coeffs = nullptr)
{
    Filter303 f;
    const auto s = settings (model, vcfRes);
    const double amp = 0.01;
    const int settle = static_cast<int> (kFs);
    const int window = static_cast<int> (kFs);
    double re = 0.0, im = 0.0;
    for (int i = 0; i < settle + window; ++i)
    {
        const double ph = 2.0 * kPi * hz * i / kFs;
        const float y = f.process (static_cast<float> (amp * std::sin (ph)), cutoff, 0.0, s);
        if (i >= settle)
        {
            re += y * std::sin (ph);
            im += y * std::cos (ph);
        }
    }
    if (coeffs != nullptr)
        *coeffs = f;
    return 2.0 * std::sqrt (re * re + im * im) / window / amp;
}

// Small-signal response built from the filter's own coefficients: three
// bilinear one-poles, the unit-peak band-pass and the bass-loss low-pass
// mixed in, the 55 Hz high-pass for "TB-303", and the make-up gain.
double modelGain (const Filter303& f, bool tb303, double R, double hz)
{
    const double t = prewarp (hz);
    const cplx j (0.0, 1.0);
    const cplx lp =
        1.0 / ((1.0 + j * t / tuning (f.G1[0])) * (1.0 + j * t / tuning (f.G2[0])) * (1.0 + j * t / tuning (f.G3[0])));
    const cplx sr = j * t / tuning (peakTan (f));
    const cplx bpUnit = 2.0 * R * sr / (sr * sr + 2.0 * R * sr + 1.0);
    const cplx low = 1.0 / (1.0 + j * t / tuning (f.GLow[0]));
    cplx h = lp * (1.0 + (f.peakGain[0] - 1.0) * bpUnit + (f.bassGain[0] - 1.0) * low);
    if (tb303)
    {
        const cplx sh = j * t / prewarp (55.0);
        h *= sh / (1.0 + sh);
    }
    const double bassDb = 20.0 * std::log10 (f.bassGain[0]);
    return 1.12 * 1.2 * 0.833 * std::pow (10.0, -bassDb / 40.0) * std::abs (h);
}

// Lanes that keep their coefficients while cutoff, accent and settings hold
// (Retune::whenMoved) give exactly what lanes tuned on every sample give:
// through held and stepping cutoffs, a moving accent, a NaN cutoff, a change
// of settings, and a stretch where lane 0 runs alone (mono) while the other
// lanes hold cutoffs they were tuned for with the old settings.
void expectRetuningWhenMovedMatchesAlways (const Filter303Settings& before, const Filter303Settings& after)
{
    Filter303Lanes<4> always, whenMoved;
    for (int n = 0; n < 400; ++n)
    {
        const Filter303Settings& s = n < 200 ? before : after;
        double x[4], cutoff[4], accent[4], out[4], outAlways[4];
        const double live[4] = { 1.0, 1.0, 1.0, 1.0 };
        for (int i = 0; i < 4; ++i)
        {
            x[i] = static_cast<float> (0.5 * std::sin (0.02 * (i + 1) * n));
            // Steps of 37 samples, lane by lane at other times; lanes 1 to 3
            // hold from sample 150 to 260, across the change and the mono stretch.
            const int held = n >= 150 && n < 260 && i > 0 ? 150 : n + 11 * i;
            cutoff[i] = 200.0 + 150.0 * i + 40.0 * (held / 37);
            accent[i] = n >= 50 && n < 90 ? 0.01 * (n - 50) : 0.25 * i;
        }
        if (n >= 300 && n < 310)
            cutoff[3] = std::nan ("");
        if (n >= 200 && n < 220)
        {
            // Lane 0 alone.
            always.updateResonance (0, accent[0], s);
            whenMoved.updateResonance (0, accent[0], s);
            const double a = always.processOne (0, x[0], cutoff[0], accent[0], s, Retune::always);
            const double b = whenMoved.processOne (0, x[0], cutoff[0], accent[0], s, Retune::whenMoved);
            ASSERT_EQ (a, b) << "lane 0 alone, sample " << n;
            continue;
        }
        for (int i = 0; i < 4; ++i)
        {
            always.updateResonance (i, accent[i], s);
            whenMoved.updateResonance (i, accent[i], s);
        }
        always.process (x, cutoff, accent, live, outAlways, 4, s, Retune::always);
        whenMoved.process (x, cutoff, accent, live, out, 4, s, Retune::whenMoved);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ (out[i], outAlways[i]) << "lane " << i << " sample " << n;
    }
}
} // namespace

TEST (Filter303Settings, PerModelConstants)
{
    const auto tb = settings (kModel303, 5.0f);
    EXPECT_EQ (tb.voicing, Voicing303::id);
    EXPECT_EQ (tb.accentToRes, 2.0);
    EXPECT_NEAR (tb.accentCutoff, 0.425, 1e-12);
    EXPECT_NEAR (tb.resFreqRatio, std::pow (2.0, 1.1), 1e-12);
    EXPECT_NEAR (tb.R, 1.0 / 11.0, 1e-12); // Q = 5.5
    EXPECT_EQ (tb.mult1, 1.8);
    EXPECT_EQ (tb.mult2, 4.0);
    EXPECT_NEAR (tb.top, 21600.0, 1e-9);

    const auto vz = settings (kModelVazarov, 5.0f);
    EXPECT_EQ (vz.voicing, VoicingVazarov::id);
    EXPECT_EQ (vz.accentToRes, 0.0);
    EXPECT_NEAR (vz.R, 1.0 / 12.0, 1e-12); // Q = 6
    EXPECT_EQ (vz.mult1, 1.0);
    EXPECT_EQ (vz.mult2, 60.0);
}

TEST (Filter303, NoResonanceMeansNoPeakAndNoBassLoss)
{
    for (const int model : { kModel303, kModelVazarov })
    {
        Filter303 f;
        f.process (0.2f, 700.0, 0.0, settings (model, 0.0f));
        EXPECT_EQ (f.peakGain[0], 1.0) << model;
        EXPECT_EQ (f.bassGain[0], 1.0) << model;
    }

    // The peak and bass-loss paths contribute nothing: garbage in their states
    // leaves the output identical.
    Filter303 clean, dirty;
    dirty.svf[0][0] = 3.0;
    dirty.svf[1][0] = -7.0;
    dirty.lowState[0] = 5.0;
    const auto s = settings (kModelVazarov, 0.0f);
    for (int i = 0; i < 200; ++i)
    {
        const float x = static_cast<float> (0.4 * std::sin (0.07 * i));
        ASSERT_EQ (clean.process (x, 900.0, 0.0, s), dirty.process (x, 900.0, 0.0, s)) << i;
    }
}

TEST (Filter303, MeasuredResponseMatchesTheLinearModel)
{
    struct Case
    {
        int model;
        float vcfRes;
        double cutoff;
        double hz[4];
    };
    const Case cases[] = {
        { kModel303, 0.0f, 500.0, { 30.0, 120.0, 500.0, 2000.0 } },
        { kModel303, 10.0f, 500.0, { 500.0, 2000.0, 2297.0, 3000.0 } }, // peak at 2^2.2 x 500
        { kModelVazarov, 0.0f, 800.0, { 50.0, 800.0, 1600.0, 6400.0 } },
        { kModelVazarov, 6.0f, 800.0, { 100.0, 800.0, 2000.0, 4000.0 } }, // peak at 2.5 x 800
    };
    for (const auto& c : cases)
    {
        for (const double hz : c.hz)
        {
            Filter303 coeffs;
            const double measured = sineGain (c.model, c.vcfRes, c.cutoff, hz, &coeffs);
            const double expected = modelGain (coeffs, c.model == kModel303, settings (c.model, c.vcfRes).R, hz);
            EXPECT_NEAR (measured, expected, 0.01 * expected)
                << "model " << c.model << " res " << c.vcfRes << " at " << hz << " Hz";
        }
    }

    // Low-pass: far above the cutoff the three poles dominate.
    EXPECT_LT (sineGain (kModel303, 0.0f, 500.0, 8000.0) / sineGain (kModel303, 0.0f, 500.0, 250.0), 0.01);
    // Full resonance on "TB-303" peaks well above the unresonant response there.
    EXPECT_GT (sineGain (kModel303, 10.0f, 500.0, 2297.0), 5.0 * sineGain (kModel303, 0.0f, 500.0, 2297.0));
}

TEST (Filter303, CoefficientLimits)
{
    struct Case
    {
        int model;
        double fs, cutoff;
        double fcc, f2, f3, frc;
    };
    const Case cases[] = {
        // Everything pinned at 0.45 fs.
        { kModel303, 48000.0, 1e5, 21600.0, 21600.0, 21600.0, 21600.0 },
        // Floors: 5 Hz for the poles, 20 Hz for the peak.
        { kModel303, 48000.0, 1.0, 5.0, 9.0, 20.0, 20.0 },
        // "Vazarov" third pole at 60 x fcc is at the limit from 360 Hz up ...
        { kModelVazarov, 48000.0, 400.0, 400.0, 400.0, 21600.0, 1000.0 },
        { kModelVazarov, 44100.0, 400.0, 400.0, 400.0, 19845.0, 1000.0 },
        // ... and below it only for very low cutoffs.
        { kModelVazarov, 48000.0, 300.0, 300.0, 300.0, 18000.0, 750.0 },
    };
    for (const auto& c : cases)
    {
        Filter303 f;
        f.process (0.0f, c.cutoff, 0.0, settings (c.model, 0.0f, c.fs));
        const auto g = [&] (double hz) { return std::tan (kPi * hz / c.fs); };
        EXPECT_TRUE (tunedTo (tuning (f.G1[0]), g (c.fcc))) << c.cutoff;
        EXPECT_TRUE (tunedTo (tuning (f.G2[0]), g (c.f2))) << c.cutoff;
        EXPECT_TRUE (tunedTo (tuning (f.G3[0]), g (c.f3))) << c.cutoff;
        EXPECT_TRUE (tunedTo (tuning (peakTan (f)), g (c.frc))) << c.cutoff;
        EXPECT_TRUE (tunedTo (tuning (f.GLow[0]), g (0.35 * c.frc))) << c.cutoff;
    }
}

TEST (Filter303, VazarovAccentLowersCutoffUpTo10PercentAndLeavesResonance)
{
    const auto s = settings (kModelVazarov, 6.0f);
    Filter303 plain, half, full;
    plain.process (0.0f, 1000.0, 0.0, s);
    half.process (0.0f, 1000.0, 0.5, s);
    full.process (0.0f, 1000.0, 1.0, s);

    EXPECT_TRUE (tunedTo (tuning (plain.G1[0]), prewarp (1000.0)));
    EXPECT_TRUE (tunedTo (tuning (half.G1[0]), prewarp (950.0)));
    EXPECT_TRUE (tunedTo (tuning (full.G1[0]), prewarp (900.0)));
    EXPECT_TRUE (tunedTo (tuning (peakTan (full)), prewarp (2250.0)));

    EXPECT_EQ (full.peakGain[0], plain.peakGain[0]);
    EXPECT_EQ (full.bassGain[0], plain.bassGain[0]);
    EXPECT_NEAR (plain.peakGain[0], std::pow (10.0, 17.4 / 20.0), 1e-5);
}

TEST (Filter303, TB303AccentRaisesCutoffAndResonance)
{
    const auto s = settings (kModel303, 4.0f);
    Filter303 f;
    f.process (0.0f, 1000.0, 1.0, s);
    // a = 0.2 + 0.045 x 4 = 0.38; re = 2 x 1 + 4 = 6.
    EXPECT_TRUE (tunedTo (tuning (f.G1[0]), prewarp (1380.0)));
    EXPECT_TRUE (tunedTo (tuning (peakTan (f)), prewarp (1380.0 * std::pow (2.0, 0.88))));
    EXPECT_NEAR (f.peakGain[0], std::pow (10.0, 16.4 / 20.0), 1e-5);
    EXPECT_NEAR (f.bassGain[0], std::pow (10.0, -4.0 / 20.0), 1e-5);

    // Resonance is capped at 10: 9 + 2 x 1 reads the table end.
    Filter303 capped;
    capped.process (0.0f, 1000.0, 1.0, settings (kModel303, 9.0f));
    EXPECT_NEAR (capped.peakGain[0], std::pow (10.0, 24.0 / 20.0), 1e-5);
}

TEST (Filter303, TB303HighPassRemovesDcVazarovPassesIt)
{
    for (const int model : { kModel303, kModelVazarov })
    {
        Filter303 f;
        const auto s = settings (model, 0.0f);
        float y = 0.0f;
        for (int i = 0; i < static_cast<int> (kFs); ++i)
            y = f.process (0.1f, 1000.0, 0.0, s);
        if (model == kModel303)
            EXPECT_LT (std::abs (y), 1e-6f);
        else
            EXPECT_NEAR (y, std::tanh (1.2f * std::tanh (0.17f) / 1.7f * 1.12f) * 0.833f, 1e-5f);
    }
}

TEST (Filter303, NonFiniteInputClearsThePolesAndRecovers)
{
    for (const int model : { kModel303, kModelVazarov })
    {
        Filter303 f;
        const auto s = settings (model, 8.0f);
        for (int i = 0; i < 500; ++i)
            f.process (static_cast<float> (0.5 * std::sin (0.05 * i)), 800.0, 0.5, s);

        // The low-pass output is zeroed; the peak section keeps ringing out.
        EXPECT_TRUE (std::isfinite (f.process (std::numeric_limits<float>::quiet_NaN(), 800.0, 0.5, s))) << model;
        for (const auto& stage : f.tri3)
            EXPECT_EQ (stage[0], 0.0);
        EXPECT_TRUE (std::isfinite (f.svf[0][0]) && std::isfinite (f.svf[1][0]) && std::isfinite (f.lowState[0]));

        double energy = 0.0;
        for (int i = 0; i < 500; ++i)
        {
            const float y = f.process (static_cast<float> (0.5 * std::sin (0.05 * i)), 800.0, 0.5, s);
            ASSERT_TRUE (std::isfinite (y)) << model;
            energy += static_cast<double> (y) * y;
        }
        EXPECT_GT (energy, 1.0) << model;
    }
}

TEST (Filter303, NonFiniteCutoffRecovers)
{
    Filter303 f;
    const auto s = settings (kModel303, 8.0f);
    EXPECT_EQ (f.process (0.3f, std::numeric_limits<double>::quiet_NaN(), 0.0, s), 0.0f);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (std::isfinite (f.process (0.3f, 600.0, 0.0, s)));
}

TEST (Filter303, SanitizeResetsEachSectionAsAWhole)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double tri, ic1, ic2, low;
        bool triCleared, peakCleared;
    };
    const Case cases[] = {
        { 150.0, 1.0, 1.0, 1.0, true, false },
        { nan, 1.0, 1.0, 1.0, true, false },
        { 1.0, -120.0, 1.0, 1.0, false, true },
        { 1.0, 1.0, inf, 1.0, false, true },
        { 1.0, 1.0, 1.0, nan, false, true },
        { 1.0, 1.0, 1.0, 150.0, false, false }, // only a non-finite bass state counts
        { 99.0, 99.0, -99.0, 1.0, false, false },
    };
    for (const auto& c : cases)
    {
        Filter303 f;
        f.tri3[0][0] = 2.0;
        f.tri3[1][0] = c.tri;
        f.tri3[2][0] = 3.0;
        f.svf[0][0] = c.ic1;
        f.svf[1][0] = c.ic2;
        f.lowState[0] = c.low;
        f.hp55[0] = 500.0;
        f.sanitize (0);
        EXPECT_EQ (f.tri3[0][0], c.triCleared ? 0.0 : 2.0);
        EXPECT_EQ (f.tri3[2][0], c.triCleared ? 0.0 : 3.0);
        EXPECT_EQ (f.svf[0][0] == 0.0 && f.svf[1][0] == 0.0 && f.lowState[0] == 0.0, c.peakCleared);
        EXPECT_EQ (f.hp55[0], 500.0);
    }
}

TEST (Filter303, ClearLowpassZeroesTheThreePolesOnly)
{
    Filter303 three;
    three.tri3[0][0] = three.tri3[1][0] = three.tri3[2][0] = 0.5;
    three.svf[0][0] = three.svf[1][0] = 0.25;
    three.lowState[0] = 0.125;
    three.hp55[0] = 0.0625;

    three.clearLowpass (0);
    for (const auto& stage : three.tri3)
        EXPECT_EQ (stage[0], 0.0);
    EXPECT_EQ (three.svf[0][0], 0.25);
    EXPECT_EQ (three.svf[1][0], 0.25);
    EXPECT_EQ (three.lowState[0], 0.125);
    EXPECT_EQ (three.hp55[0], 0.0625);
}

TEST (Filter303, KeepsItsCoefficientsWhileCutoffAndAccentHoldExactlyAsIfRetunedEverySample)
{
    for (const int model : { kModel303, kModelVazarov })
    {
        SCOPED_TRACE (model);
        // A change of resonance moves the "TB-303" peak's tuning; a change of rate moves every tuning.
        expectRetuningWhenMovedMatchesAlways (settings (model, 2.0f), settings (model, 6.0f));
        expectRetuningWhenMovedMatchesAlways (settings (model, 2.0f), settings (model, 2.0f, 96000.0));
    }
}

TEST (Filter303, LanesRunIndependentlyAndAQuietLaneKeepsItsState)
{
    for (const int model : { kModel303, kModelVazarov })
    {
        const auto s = settings (model, 7.0f);
        Filter303Lanes<4> lanes;
        Filter303 alone[4];
        lanes.svf[0][2] = alone[2].svf[0][0] = 0.3; // a quiet lane's ringing state stays put
        SCOPED_TRACE (model);
        expectLanesMatchOneVoiceFilters (lanes, alone, s);
        EXPECT_EQ (lanes.svf[0][2], 0.3);
        EXPECT_EQ (lanes.tri3[0][2], 0.0);
    }
}
