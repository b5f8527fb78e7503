/*
 * Tests the accent smoother and the VCA gain stage. settingsFor builds VcaSettings at 48 kHz from
 * a model and a volume. stepAccent moves an accent level toward its target once per call. stepVca
 * moves a gain, held by reference, toward a target set by model trim, volume, accent and envelope,
 * and returns the scaled sample together with a nonFinite flag. Most tests count how many
 * per-sample steps these smoothers need.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Vca.h"

using quorvex::ParamSnapshot;
using quorvex::VcaSettings;

namespace
{
constexpr double kRate = 48000.0;

VcaSettings settingsFor (int model, float volume)
{
    ParamSnapshot p;
    p.model = static_cast<float> (model);
    p.volume = volume;
    return quorvex::makeVcaSettings (p, kRate);
}

// Gain a held note settles at, running accent smoothing and VCA per sample.
double settledGain (const VcaSettings& s, float accentTarget, double env)
{
    // Twenty thousand samples are far beyond both smoothing time constants, so the returned gain
    // is the settled value.
    double accent = 0.0, gain = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        quorvex::stepAccent (accent, accentTarget);
        quorvex::stepVca (gain, 0.25f, accent, env, s);
    }
    return gain;
}
} // namespace

TEST (Accent, SmoothingRate)
{
    // 0.007 per sample: half way after 99 samples, 1 - 1/e after 143.
    struct Case
    {
        float target;
        double fraction;
        int samples;
    };
    const Case cases[] = { { 1.0f, 0.5, 99 }, { 0.6f, 0.5, 99 }, { 1.0f, 1.0 - std::exp (-1.0), 143 } };
    for (const auto& c : cases)
    {
        double level = 0.0;
        int n = 0;
        // At 0.007 per step, half way takes ln 2 / −ln 0.993 ≈ 98.7 steps, so the loop stops at
        // 99. 1 − 1/e takes about 142.4 steps, so it stops at 143.
        while (level < c.fraction * static_cast<double> (c.target))
        {
            quorvex::stepAccent (level, c.target);
            ++n;
        }
        EXPECT_EQ (n, c.samples) << "target " << c.target;
    }

    // The next plain note lets the accent fall back at the same rate.
    double level = 1.0;
    for (int i = 0; i < 99; ++i)
        quorvex::stepAccent (level, 0.0f);
    EXPECT_NEAR (level, 0.5, 0.005);
}

TEST (Vca, AccentedToPlainGainRatio)
{
    struct Case
    {
        int model;
        double ratio;
    };
    // The ratios per model are 1.996 for kModel202, 1 + 0.35 × 1.66 ≈ 1.581 for kModel303, and 1 +
    // 0.2 × 1.66 = 1.332 for kModelVazarov.
    const Case cases[] = {
        { quorvex::kModel202, 1.996 },
        { quorvex::kModel303, 1.0 + 0.35 * 1.66 },
        { quorvex::kModelVazarov, 1.0 + 0.2 * 1.66 },
    };
    for (const auto& c : cases)
    {
        const auto s = settingsFor (c.model, 8.0f);
        // `mix_acc` = 10 gives an accent target of 1.
        const double accented = settledGain (s, 1.0f, 0.8);
        const double plain = settledGain (s, 0.0f, 0.8);
        EXPECT_NEAR (accented / plain, c.ratio, 1e-4) << "model " << c.model;
    }
}

TEST (Vca, GainByModelTrimAndVolume)
{
    struct Case
    {
        int model;
        float volume;
        double gain;
    };
    // With full envelope and no accent, the gain settles at volume/10 × 0.7 × a model trim. The
    // trims are 1.35 for kModel202, 0.66 for kModelVazarov and 1.2 for kModel303. Volume 8 scales
    // by 0.8, and volume 0 silences.
    const Case cases[] = {
        { quorvex::kModel202, 10.0f, 0.7 * 1.35 },
        { quorvex::kModel202, 8.0f, 0.8 * 0.7 * 1.35 },
        { quorvex::kModelVazarov, 10.0f, 0.7 * 0.66 },
        { quorvex::kModel303, 10.0f, 0.7 * 1.2 },
        { quorvex::kModel303, 0.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto s = settingsFor (c.model, c.volume);
        double gain = 0.0;
        quorvex::VcaOutput out;
        for (int i = 0; i < 2000; ++i)
            out = quorvex::stepVca (gain, -0.5f, 0.0, 1.0, s);
        EXPECT_NEAR (gain, c.gain, 1e-6) << "model " << c.model << " volume " << c.volume;
        // The output is the input times the settled gain, so −0.5 × gain.
        EXPECT_NEAR (out.output, -0.5 * c.gain, 1e-6);
        EXPECT_FALSE (out.nonFinite);
    }
}

TEST (Vca, GainSmoothingTimeConstant)
{
    // 0.03 per sample: 1 - 1/e of a step after 33 samples (tau 32.8 samples).
    const auto s = settingsFor (quorvex::kModel202, 10.0f);
    const double target = 0.7 * 1.35;
    double gain = 0.0;
    int n = 0;
    // At 0.03 per step, 1 − 1/e is reached after 32.8 steps, so the loop stops at 33.
    while (gain < target * (1.0 - std::exp (-1.0)))
    {
        quorvex::stepVca (gain, 1.0f, 0.0, 1.0, s);
        ++n;
    }
    EXPECT_EQ (n, 33);

    // After the envelope turns idle the gain keeps fading for a few ms.
    gain = target;
    n = 0;
    // With the envelope at 0, the gain shrinks by a factor of 0.97 per sample. Falling from about
    // 0.945 to 1e-5 takes ln(94500)/0.0305 ≈ 376 samples, about 7.8 ms.
    while (gain >= 1e-5)
    {
        quorvex::stepVca (gain, 1.0f, 0.0, 0.0, s);
        ++n;
    }
    EXPECT_NEAR (n / kRate, std::log (target / 1e-5) / -std::log (0.97) / kRate, 1.0 / kRate);
}

TEST (Vca, NonFiniteOutputIsSilencedAndReported)
{
    const auto s = settingsFor (quorvex::kModel303, 8.0f);
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        double gain = 0.5;
        // A NaN or infinite input gives an output of exactly 0 and sets the flag, while the gain
        // stays finite.
        const auto out = quorvex::stepVca (gain, bad, 0.0, 1.0, s);
        EXPECT_EQ (out.output, 0.0f);
        EXPECT_TRUE (out.nonFinite);
        EXPECT_TRUE (std::isfinite (gain));

        // The next clean sample plays normally.
        const auto next = quorvex::stepVca (gain, 0.5f, 0.0, 1.0, s);
        EXPECT_FALSE (next.nonFinite);
        EXPECT_NEAR (next.output, 0.5 * gain, 1e-6);
    }

    // A poisoned gain restarts from silence instead of staying NaN.
    double gain = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (quorvex::stepVca (gain, 0.5f, 0.0, 1.0, s).nonFinite);
    EXPECT_EQ (gain, 0.0);
    const auto next = quorvex::stepVca (gain, 0.5f, 0.0, 1.0, s);
    EXPECT_FALSE (next.nonFinite);
    // From 0, one step covers 0.03 of the gap to the kModel303 target at volume 8, which is 0.8 ×
    // 0.7 × 1.2 = 0.672.
    EXPECT_NEAR (gain, 0.03 * 0.8 * 0.7 * 1.2, 1e-9);
}
