/*
 * Tests the output chain: the distortion settings, the mix-down step and the final gain-and-knee
 * stage. Settings come from a ParamSnapshot, some of them through applySectionSwitches, and are
 * then passed to the per-sample functions. mixDown takes the voice-count normaliser polyNorm by
 * reference and updates it on every call, so each independent check starts from a fresh polyNorm.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "OutputStage.h"
#include "SectionSwitches.h"

using namespace quorvex;

// Two amounts pin the curve. At bb_dist 10 the test expects tanh(9w) / 1.2. At bb_dist 5 it
// expects a drive of 5 (5 × 0.2 = 1 inside tanh) and a divisor of 1.1.
TEST (Distortion, VazarovOnlyAndScaledByAmount)
{
    ParamSnapshot p;
    p.model = static_cast<float> (kModelVazarov);
    p.bb_dist = 10.0f;
    const auto full = makeDistortionSettings (applySectionSwitches (p).values);
    EXPECT_TRUE (full.on);
    // bb_dist 10: tanh(9w) / 1.2.
    for (const float w : { 0.05f, 0.3f, -0.7f })
        EXPECT_NEAR (distort (w, full), std::tanh (9.0f * w) / 1.2f, 1e-6f) << w;

    p.bb_dist = 5.0f;
    const auto half = makeDistortionSettings (applySectionSwitches (p).values);
    EXPECT_NEAR (distort (0.2f, half), std::tanh (1.0f) / 1.1f, 1e-6f);

    p.bb_dist = 0.0f;
    EXPECT_FALSE (makeDistortionSettings (applySectionSwitches (p).values).on);

    p.bb_dist = 10.0f;
    // At full amount, both kModel202 and kModel303 still get settings with on false.
    for (const int model : { kModel202, kModel303 })
    {
        p.model = static_cast<float> (model);
        const auto s = makeDistortionSettings (p); // even unswitched, other models stay clean
        EXPECT_FALSE (s.on);
    }
}

// With grit 0 the output must be bit-exact zero for every noise input, checked over 10000 draws
// from a fixed seed.
TEST (MixDown, SilenceWithoutGritIsExactlyZero)
{
    ParamSnapshot p;
    p.grit = 0.0f;
    const auto s = makeMixDownSettings (p);
    double polyNorm = 1.0;
    std::mt19937 rng (7);
    // The bound 0.9999999f keeps each draw below 1, the same range the grit test probes at its top
    // end.
    std::uniform_real_distribution<float> uni (0.0f, 0.9999999f);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ (mixDown (polyNorm, 0.0f, 0.0, uni (rng), s), 0.0f) << i;
}

TEST (MixDown, GritIsAUniformFloorAtMinus78dBTimesThree)
{
    ParamSnapshot p;
    p.grit = 1.0f;
    const auto s = makeMixDownSettings (p);
    // 10^(-78/20) is about 1.2589e-4, so the amplitude is about 3.7768e-4.
    EXPECT_NEAR (s.gritAmplitude, 3.0 * std::pow (10.0, -78.0 / 20.0), 1e-9);

    double polyNorm = 1.0;
    // The noise input maps linearly onto ±amplitude. 0 gives the negative peak, 0.5 gives zero and
    // just under 1 gives the positive peak.
    EXPECT_NEAR (mixDown (polyNorm, 0.0f, 0.0, 0.0f, s), -3.7767756e-4, 1e-9);
    EXPECT_NEAR (mixDown (polyNorm, 0.0f, 0.0, 0.5f, s), 0.0, 1e-12);
    EXPECT_NEAR (mixDown (polyNorm, 0.0f, 0.0, 0.9999999f, s), 3.7767756e-4, 1e-9);

    p.grit = 0.5f;
    // Half the grit gives half the amplitude, 3.7767756e-4 / 2, so the amplitude is linear in
    // grit.
    EXPECT_NEAR (makeMixDownSettings (p).gritAmplitude, 1.8883878e-4, 1e-10);
}

TEST (MixDown, NormaliserSettlesAtInverseRootOfVoiceCount)
{
    const MixDownSettings s;
    double polyNorm = 1.0;
    for (int i = 0; i < 20000; ++i)
        mixDown (polyNorm, 0.0f, 6.0, 0.5f, s);
    // Six voices settle at 1/sqrt(6) ≈ 0.408.
    EXPECT_NEAR (polyNorm, 0.408, 0.001); // 1 / sqrt(6)

    // One voice, or less than one full voice, brings it back to 1.
    for (int i = 0; i < 20000; ++i)
        mixDown (polyNorm, 0.0f, 0.3, 0.5f, s);
    // A voice count of 0.3 settles at 1, the same as one voice.
    EXPECT_NEAR (polyNorm, 1.0, 1e-6);

    // 500-sample time constant: four voices from 1 toward 0.5.
    polyNorm = 1.0;
    for (int i = 0; i < 500; ++i)
        mixDown (polyNorm, 0.0f, 4.0, 0.5f, s);
    // After one time constant the normaliser has covered 1 - 1/e of the way from 1 to 0.5, which
    // leaves about 0.684.
    EXPECT_NEAR (polyNorm, 1.0 - 0.5 * (1.0 - std::exp (-1.0)), 0.002);

    // The sample uses the normaliser already updated.
    polyNorm = 0.5;
    const float y = mixDown (polyNorm, 0.4f, 4.0, 0.5f, s);
    // The normaliser already sits at its target of 0.5 for four voices, so the sample is simply
    // 0.4 × 0.5.
    EXPECT_NEAR (y, 0.4 * 0.5, 1e-7);
    polyNorm = 1.0;
    const float y2 = mixDown (polyNorm, 0.4f, 4.0, 0.5f, s);
    // From 1, one step moves 1/500 of the 0.5 gap, to 0.999, and the sample already uses that
    // value.
    EXPECT_NEAR (y2, 0.4 * (1.0 - 0.5 * 0.002), 1e-7);
}

// Inputs up to 0.9 in magnitude pass unchanged. Above that the cases fit 0.9 + 0.1·tanh(2(|x| −
// 0.9)) with the sign kept: 1.0 gives tanh(0.2) and 1.5 gives tanh(1.2). The output therefore
// never exceeds 1.
TEST (MixDown, SoftLimiterAboveNinetyPercent)
{
    const MixDownSettings s;
    struct Case
    {
        float in;
        double out;
    };
    const Case cases[] = {
        { 0.5f, 0.5 },
        { 0.9f, 0.9 },
        { 1.0f, 0.9 + 0.1 * std::tanh (0.2) }, // about 0.9197
        { -1.0f, -(0.9 + 0.1 * std::tanh (0.2)) },
        { 1.5f, 0.9 + 0.1 * std::tanh (1.2) },
    };
    for (const auto& c : cases)
    {
        double polyNorm = 1.0;
        EXPECT_NEAR (mixDown (polyNorm, c.in, 1.0, 0.5f, s), c.out, 1e-6) << c.in;
    }
    double polyNorm = 1.0;
    // The rounded value 0.9197 is the limiter output that the FinalStage test starts from.
    EXPECT_NEAR (mixDown (polyNorm, 1.0f, 1.0, 0.5f, s), 0.9197, 1e-4);
    for (const float big : { 3.0f, 100.0f, -1e6f })
    {
        polyNorm = 1.0;
        EXPECT_LE (std::abs (mixDown (polyNorm, big, 1.0, 0.5f, s)), 1.0f) << big;
    }
}

// Below the knee the stage scales by 0.84, so 0.5 gives 0.42. Above the knee it gives 0.8 +
// tanh(2.5(0.84|x| − 0.8))/2.5, so 1.0 gives an inner 0.04 and −2.0 gives 0.88 with the sign
// flipped.
TEST (FinalStage, GainAndKnee)
{
    // A dry peak of 1.0 goes 0.9197 through the limiter and 0.7726 here, below the knee.
    double polyNorm = 1.0;
    const float limited = mixDown (polyNorm, 1.0f, 1.0, 0.5f, MixDownSettings {});
    // 0.9197 × 0.84 ≈ 0.7726, which is still on the linear part below the knee.
    EXPECT_NEAR (finalStageSample (limited), 0.7726, 1e-4);

    struct Case
    {
        float in;
        double out;
    };
    const Case cases[] = {
        { 0.0f, 0.0 },
        { 0.5f, 0.42 },
        { -0.5f, -0.42 },
        { 1.0f, 0.8 + std::tanh (2.5 * 0.04) / 2.5 },
        { -2.0f, -(0.8 + std::tanh (2.5 * 0.88) / 2.5) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (finalStageSample (c.in), c.out, 1e-6) << c.in;

    // Continuous at the knee and bounded by 0.8 + 0.4.
    const float knee = static_cast<float> (0.8 / 0.84);
    EXPECT_NEAR (finalStageSample (knee), 0.8, 1e-6);
    // The next float above the knee input 0.8/0.84 must also give 0.8, so the two pieces meet
    // without a step.
    EXPECT_NEAR (finalStageSample (std::nextafter (knee, 2.0f)), 0.8, 1e-6);
    EXPECT_LE (finalStageSample (1e9f), 1.2f);

    const float in[] = { 0.5f, -1.0f, 0.0f, 10.0f };
    float buf[] = { 0.5f, -1.0f, 0.0f, 10.0f };
    // applyFinalStage works in place over the buffer and must match finalStageSample bit for bit
    // on each element.
    applyFinalStage (buf, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (buf[i], finalStageSample (in[i]));
}
