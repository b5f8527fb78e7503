#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "Filter202.h"
#include "OneVoiceFilter.h"

using namespace quorvex;

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kFs = 48000.0;

Filter202Settings settings (float vcfRes)
{
    ParamSnapshot p;
    p.vcf_res = vcfRes;
    return makeFilter202Settings (p, kFs);
}

using Filter202 = OneVoiceFilter<Filter202Lanes<1>, Filter202Settings>;

// Steady-state output amplitude for a sine of amplitude `amp` at `hz`
// (whole number of Hz, so one second holds whole cycles).
double sineGain (float vcfRes, double cutoff, double hz, double amp = 0.01)
{
    Filter202 f;
    const auto s = settings (vcfRes);
    const int settle = static_cast<int> (kFs / 2);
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
    return 2.0 * std::sqrt (re * re + im * im) / window / amp;
}

// Small-signal gain of k = 0 (four plain trapezoidal one-poles), including the
// linear gains of the drive (1.0), shaping (1.05) and output (0.9999) stages.
double ladderGainNoFeedback (double cutoff, double hz)
{
    const double w = std::tan (kPi * hz / kFs) / std::tan (kPi * cutoff / kFs);
    return 1.25 * 0.8 * 1.05 * 1.1 * 0.909 / std::pow (1.0 + w * w, 2.0);
}

// Small-signal gain with feedback k: a zero-delay-feedback ladder of four
// bilinear one-poles, comp times the drive and shaping gains.
double ladderGain (double cutoff, double hz, double k, double comp)
{
    const double w = std::tan (kPi * hz / kFs) / std::tan (kPi * cutoff / kFs);
    const std::complex<double> h = std::pow (1.0 / std::complex<double> (1.0, w), 4);
    return 1.25 * 0.8 * 1.05 * 1.1 * 0.909 * comp * std::abs (h / (1.0 + k * h));
}
} // namespace

TEST (Filter202, ResonanceCoefficients)
{
    // base = lookup(r) / 6.2 * 2.2; above r = 9, k rises toward 4.05.
    const double base96 = (4.0 + 0.8 * 2.2) / 6.2 * 2.2;
    const double k96 = (4.05 - base96) * 0.6 + base96;
    struct Case
    {
        float vcfRes;
        double accent, k, comp;
    };
    const Case cases[] = {
        { 10.0f, 0.0, k96, (k96 + 1.0) / (base96 + 1.0) }, // r capped at 9.6
        { 8.0f, 1.0, k96, (k96 + 1.0) / (base96 + 1.0) },  // accent adds 2, same cap
        { 9.0f, 0.0, 5.1 / 6.2 * 2.2, 1.0 },
        { 4.0f, 0.5, 1.85 / 6.2 * 2.2, 1.0 },
        { 0.0f, 0.0, 0.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        Filter202 f;
        f.process (0.0f, 1000.0, c.accent, settings (c.vcfRes));
        EXPECT_NEAR (f.k[0], c.k, 1e-5) << "vcf_res " << c.vcfRes << " accent " << c.accent;
        EXPECT_NEAR (f.comp[0], c.comp, 1e-5) << "vcf_res " << c.vcfRes << " accent " << c.accent;
    }
    EXPECT_NEAR (k96, 3.24755, 1e-5);
    EXPECT_DOUBLE_EQ (Filter202Lanes<1>::resonance (0.0, 10.0f), 9.6);
    EXPECT_DOUBLE_EQ (Filter202Lanes<1>::resonance (0.5, 3.0f), 4.0);
}

TEST (Filter202, CutoffIsLimited)
{
    struct Case
    {
        double cutoff, fc;
    };
    const Case cases[] = {
        { 1000.0, 1000.0 },
        { 30000.0, 0.45 * kFs },
        { 1.0, 5.0 },
        { -50.0, 5.0 },
        { std::numeric_limits<double>::quiet_NaN(), 5.0 },
        { std::numeric_limits<double>::infinity(), 5.0 },
    };
    for (const auto& c : cases)
    {
        Filter202 f;
        f.process (0.0f, c.cutoff, 0.0, settings (0.0f));
        // The stages keep G = g / (1 + g); the prewarp is within 4e-9 of tan.
        const double g = std::tan (kPi * c.fc / kFs);
        EXPECT_NEAR (f.G[0], g / (1.0 + g), 1e-9 * f.G[0]) << "cutoff " << c.cutoff;
    }
}

TEST (Filter202, WithoutResonanceIsAFourPoleLowPass)
{
    for (const double hz : { 100.0, 500.0, 1000.0, 2000.0, 4000.0 })
    {
        const double expected = ladderGainNoFeedback (1000.0, hz);
        EXPECT_NEAR (sineGain (0.0f, 1000.0, hz), expected, 0.01 * expected) << hz << " Hz";
    }
    // -6 dB per octave per pole: 3 octaves up is more than 60 dB down.
    EXPECT_LT (sineGain (0.0f, 1000.0, 8000.0) / sineGain (0.0f, 1000.0, 100.0), 1e-3);
}

TEST (Filter202, ResonantResponseMatchesTheFeedbackLadder)
{
    Filter202 ref;
    ref.process (0.0f, 1000.0, 0.0, settings (10.0f));
    for (const double hz : { 100.0, 700.0, 900.0, 1000.0, 1100.0, 2000.0 })
    {
        const double expected = ladderGain (1000.0, hz, ref.k[0], ref.comp[0]);
        EXPECT_NEAR (sineGain (10.0f, 1000.0, hz, 0.001), expected, 0.01 * expected) << hz << " Hz";
    }
    // The peak near the cutoff stands well above the flat filter's response.
    EXPECT_GT (sineGain (10.0f, 1000.0, 1000.0, 0.001), 4.0 * sineGain (0.0f, 1000.0, 1000.0));
}

TEST (Filter202, NonFiniteInputSilencesOneSampleAndRecovers)
{
    Filter202 f;
    const auto s = settings (10.0f);
    for (int i = 0; i < 500; ++i)
        f.process (static_cast<float> (0.5 * std::sin (0.05 * i)), 800.0, 0.3, s);

    EXPECT_EQ (f.process (std::numeric_limits<float>::quiet_NaN(), 800.0, 0.3, s), 0.0f);
    for (const auto& stage : f.ladder)
        EXPECT_EQ (stage[0], 0.0);

    double energy = 0.0;
    for (int i = 0; i < 500; ++i)
    {
        const float y = f.process (static_cast<float> (0.5 * std::sin (0.05 * i)), 800.0, 0.3, s);
        ASSERT_TRUE (std::isfinite (y));
        energy += static_cast<double> (y) * y;
    }
    EXPECT_GT (energy, 1.0);
}

TEST (Filter202, SanitizeClearsWholeLadderOnlyWhenAStateIsBad)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double bad;
        bool cleared;
    };
    const Case cases[] = { { 150.0, true }, { -101.0, true }, { nan, true }, { 99.0, false }, { -100.0, false } };
    for (const auto& c : cases)
    {
        Filter202 f;
        f.ladder[0][0] = 1.0;
        f.ladder[1][0] = 2.0;
        f.ladder[2][0] = c.bad;
        f.ladder[3][0] = 3.0;
        f.sanitize (0);
        EXPECT_EQ (f.ladder[0][0], c.cleared ? 0.0 : 1.0) << c.bad;
        EXPECT_EQ (f.ladder[3][0], c.cleared ? 0.0 : 3.0) << c.bad;
    }
}

TEST (Filter202, LanesRunIndependentlyAndAQuietLaneKeepsItsState)
{
    const auto s = settings (8.0f);
    Filter202Lanes<4> lanes;
    Filter202 alone[4];
    lanes.ladder[1][2] = alone[2].ladder[1][0] = 0.3; // a quiet lane's state stays put
    expectLanesMatchOneVoiceFilters (lanes, alone, s);
    EXPECT_EQ (lanes.ladder[1][2], 0.3);
}
