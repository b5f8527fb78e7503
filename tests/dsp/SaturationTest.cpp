#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Saturation.h"

using namespace quorvex;

TEST (Saturation, TargetFollowsAmountAndEffectsSwitch)
{
    ParamSnapshot p;
    p.satch = 10.0f;
    p.fx_on = 1.0f;
    EXPECT_FLOAT_EQ (makeSaturationSettings (p).target, 1.0f);
    p.satch = 3.0f;
    EXPECT_FLOAT_EQ (makeSaturationSettings (p).target, 0.3f);
    p.fx_on = 0.0f;
    EXPECT_EQ (makeSaturationSettings (p).target, 0.0f);
}

TEST (Saturation, FullAmountClipsASmallSampleToTheTrim)
{
    // 0.05 x 22 = 1.1, clipped to 1; (1 - 1/3) x 1.5 = 1; times trim 0.26.
    EXPECT_NEAR (saturate (0.05f, 1.0f), 0.26f, 1e-6f);
    EXPECT_NEAR (saturate (-0.05f, 1.0f), -0.26f, 1e-6f);
    // Anything beyond the clip point gives the same.
    EXPECT_NEAR (saturate (10.0f, 1.0f), 0.26f, 1e-6f);
}

TEST (Saturation, CalibratedDriveAndTrimInBetween)
{
    struct Case
    {
        float k, x;
        double drive, trim;
    };
    const Case cases[] = {
        { 0.5f, 0.02f, 11.5, 0.34 },  // p = 5: halfway between breakpoints 4 and 6
        { 0.2f, 0.1f, 3.5, 0.6 },     // p = 2: breakpoint values
        { 0.9f, 0.01f, 20.0, 0.265 }, // p = 9
        { 0.05f, 0.3f, 1.625, 0.9 },  // p = 0.5
    };
    for (const auto& c : cases)
    {
        const double cl = std::min (1.0, std::max (-1.0, c.drive * c.x));
        const double y = (cl - cl * cl * cl / 3.0) * 1.5 * c.trim;
        const double expected = c.x + (y - c.x) * c.k;
        EXPECT_NEAR (saturate (c.x, c.k), expected, 2e-6) << "k " << c.k << " x " << c.x;
    }
}

TEST (Saturation, OffBelowThresholdAndPassesNonFiniteAmount)
{
    for (const float k : { 0.0f, 0.001f, -0.5f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_EQ (saturate (0.37f, k), 0.37f) << k;
    // Just above the threshold it already bends the signal a little.
    EXPECT_NE (saturate (0.8f, 0.002f), 0.8f);
}

TEST (Saturation, OddSymmetricAndBounded)
{
    for (const float k : { 0.1f, 0.5f, 1.0f })
    {
        for (const float x : { 0.01f, 0.2f, 0.7f, 1.0f })
            EXPECT_EQ (saturate (-x, k), -saturate (x, k));
    }
    // Fully wet, the output never exceeds the trim, however hot the input.
    for (const float x : { 0.5f, 3.0f, -1e6f })
        EXPECT_LE (std::abs (saturate (x, 1.0f)), 0.26f + 1e-6f) << x;
}
