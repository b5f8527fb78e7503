#include <gtest/gtest.h>

#include <cmath>

#include "SectionSwitches.h"
#include "VoiceLanes.h"

using quorvex::ParamSnapshot;

namespace
{
constexpr double kRate = 48000.0;
} // namespace

// The "Vazarov" stepper in lanes counts its hold per lane and re-quantises
// only the lanes that are due; sample for sample it gives the cutoff the
// stepper gives, quiet samples included (they do not count).
TEST (VoiceLanes, SteppedCutoffMatchesTheStepper)
{
    ParamSnapshot p;
    p.model = static_cast<float> (quorvex::kModelVazarov);
    p.bb_cstep = 4.0f;
    p.vcf_env = 6.0f;
    p.vcf_kybd = 5.0f;
    const auto settings = quorvex::makeCutoffSettings (quorvex::applySectionSwitches (p).values, kRate);
    ASSERT_TRUE (settings.stepperOn);

    quorvex::VoiceLanes<1> lanes;
    lanes.glideFreq[0] = 110.0;
    lanes.accentLevel[0] = 0.3;
    quorvex::CutoffStepper stepper;
    quorvex::KeyFollow keyFollow;
    int requantised = 0;
    for (int n = 0; n < 20000; ++n)
    {
        const bool sounding = n % 3000 < 2500; // every so often a quiet stretch
        const double smoothed = 300.0 + 0.05 * n;
        lanes.mod.level[0] = 0.5 + 0.4 * std::sin (0.001 * n);
        lanes.live[0] = sounding ? 1.0 : 0.0;
        lanes.countHold (0, settings);
        if (lanes.requantise[0] != 0.0)
        {
            lanes.requantiseCutoff (0, settings, smoothed);
            ++requantised;
        }
        if (! sounding)
            continue;
        const double expected = stepper.process (
            [&] {
                return quorvex::voiceCutoff (settings, smoothed, 0.0, lanes.mod.level[0], 0.3,
                                             keyFollow (110.0, settings.keyFollow));
            },
            settings);
        ASSERT_EQ (lanes.cutoff[0], expected) << "sample " << n;
    }
    EXPECT_LT (requantised, 20000 / settings.stepHoldSamples + 10);
}
