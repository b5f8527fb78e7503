/*
 * Checks the calibration curve lookups, the stretched note pitch and the fast math approximations
 * against expected numbers or the standard library. The lookupCurve cases cover breakpoints,
 * values held beyond both ends, and linear interpolation. taperCurve is checked for geometric
 * interpolation between points. Each FastMath test sweeps a dense grid, keeps the worst relative
 * error against the library function, and then pins exact results at zero, NaN or saturation.
 */
#include "CalibrationTables.h"
#include "FastMath.h"
#include "NotePitch.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quorvex;
using namespace quorvexdata;

TEST (CurveLookup, BreakpointsEndsAndInterpolation)
{
    // Each pair is evaluated once as the table is built, then compared with an absolute tolerance
    // of 1e-5.
    const struct
    {
        float got;
        float expected;
    } cases[] = {
        { lookupCurve (5.0f, pwFaderX, pwDutyX), 0.335f },  // at a breakpoint
        { lookupCurve (2.0f, portaFader, portaS), 0.04f },  // first breakpoint
        { lookupCurve (0.0f, portaFader, portaS), 0.04f },  // below: first value holds
        { lookupCurve (10.0f, portaFader, portaS), 0.58f }, // above: last value holds
        { lookupCurve (5.0f, portaFader, portaS), 0.14f },
        { lookupCurve (6.5f, portaFader, portaS), 0.36f },  // halfway 0.14 .. 0.58
        { lookupCurve (2.0f, pwFaderX, pwDutyX), 0.4685f }, // halfway 0.506 .. 0.431
        { lookupCurve (9.0f, rf, resPk303), 23.45f },
        { lookupCurve (-3.0f, rf, satDrive), 1.0f },
        { lookupCurve (1.5f, decFader, decTau), 0.045f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.got, c.expected, 1e-5f);
}

TEST (CurveLookup, TaperIsGeometricBetweenPoints)
{
    // "TB-303" at 9.5: 1850 * (2400/1850)^0.5, about 2107 Hz.
    EXPECT_NEAR (taperCurve (9.5f, taper303), 2107.13f, 0.05f);
    // Both ends of the taper give their end values exactly.
    EXPECT_FLOAT_EQ (taperCurve (10.0f, taper303), 2400.0f);
    EXPECT_FLOAT_EQ (taperCurve (0.0f, taper303), 72.0f);
    // "MC-202" is flat at 7 Hz from 0 to 1.
    EXPECT_FLOAT_EQ (taperCurve (0.5f, cutoffTaperHz), 7.0f);
    EXPECT_FLOAT_EQ (taperCurve (1.0f, cutoffTaperHz), 7.0f);
    // Halfway between breakpoints the expected value is the geometric mean of 777.1 and 1341.5.
    EXPECT_NEAR (taperCurve (7.5f, taperBB), std::sqrt (777.1f * 1341.5f), 0.05f);
    // At every whole fader position the taper returns its table entry, within a relative 1e-6.
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR (taperCurve (static_cast<float> (i), cutoffTaperHz), cutoffTaperHz[i], cutoffTaperHz[i] * 1e-6f);
}

TEST (NotePitch, StretchedAroundNote48)
{
    // Note 48 is the pivot: it sits at 130.8128 Hz while the octaves on either side are stretched.
    EXPECT_NEAR (notePitchHz (48), 130.8128, 1e-3);
    // One octave down is 8.9 cents sharp of a plain octave.
    EXPECT_NEAR (1200.0 * std::log2 (notePitchHz (36) / (notePitchHz (48) / 2.0)), 8.9, 1e-9);
    // One octave up is 3 cents flat.
    EXPECT_NEAR (1200.0 * std::log2 (notePitchHz (60) / (notePitchHz (48) * 2.0)), -3.0, 1e-9);
}

TEST (FastMath, PrewarpTanAndOnePoleGainMatchTheLibraryOverTheFilterRange)
{
    double worstTan = 0.0, worstGain = 0.0;
    for (int i = 1; i <= 100000; ++i)
    {
        // x runs over (0, 0.45π], staying clear of tan's pole at π/2.
        const double x = 0.45 * 3.14159265358979323846 * i / 100000.0;
        const quorvex::TanRatio t = quorvex::tanRatio (x);
        const double g = std::tan (x);
        worstTan = std::max (worstTan, std::abs (t.numerator / t.denominator / g - 1.0));
        // The gain is checked against tan(x)/(1+tan(x)); at x = π/4, tan is 1, so the gain is 0.5.
        worstGain = std::max (worstGain, std::abs (quorvex::onePoleGain (x) / (g / (1.0 + g)) - 1.0));
    }
    EXPECT_LT (worstTan, 4e-9);
    EXPECT_LT (worstGain, 4e-9);
    EXPECT_EQ (quorvex::onePoleGain (0.0), 0.0);
    EXPECT_TRUE (std::isnan (quorvex::onePoleGain (std::nan (""))));
}

TEST (FastMath, Exp2MatchesTheLibraryOverItsWholeRange)
{
    double worst = 0.0;
    for (double x = -1000.0; x <= 1000.0; x += 0.000977)
        worst = std::max (worst, std::abs (quorvex::exp2InRange (x) / std::exp2 (x) - 1.0));
    // These add points the accumulated step may not land on, such as 1000 exactly, and magnitudes
    // far below the grid spacing.
    for (const double x : { -0.5, 0.5, -1e-300, 0.0, 1e-300, 1000.0, -1000.0 })
        worst = std::max (worst, std::abs (quorvex::exp2InRange (x) / std::exp2 (x) - 1.0));
    EXPECT_LT (worst, 3e-10);
    EXPECT_EQ (quorvex::exp2InRange (0.0), 1.0); // no vibrato is exactly no change
    EXPECT_TRUE (std::isnan (quorvex::exp2InRange (std::nan (""))));
}

// Well beyond the resonance gains' range (the curves span -12 to +31 dB).
TEST (FastMath, DecibelGainMatchesTheLibrary)
{
    double worst = 0.0;
    for (double dB = -120.0; dB <= 120.0; dB += 0.0137)
        worst = std::max (worst, std::abs (quorvex::gainOfDecibels (dB) / std::pow (10.0, dB / 20.0) - 1.0));
    EXPECT_LT (worst, 1e-9);
    EXPECT_EQ (quorvex::gainOfDecibels (0.0), 1.0);
    // -6.0206 dB is 20·log10(0.5), so the gain should be 0.5.
    EXPECT_NEAR (quorvex::gainOfDecibels (-6.0206), 0.5, 1e-6);
}

TEST (FastMath, TanhViaExpMatchesTheLibrary)
{
    // ASSERT stops at the first failing x and prints it, rather than reporting every point of the
    // sweep.
    for (double x = -25.0; x <= 25.0; x += 0.0001)
        ASSERT_NEAR (quorvex::tanhViaExp (x), std::tanh (x), 2e-10) << x;
    EXPECT_TRUE (std::isnan (quorvex::tanhViaExp (std::nan (""))));
    // A huge input must give exactly 1.
    EXPECT_EQ (quorvex::tanhViaExp (1e300), 1.0);
}
