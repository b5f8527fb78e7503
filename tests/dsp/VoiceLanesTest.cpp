#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

#include "SectionSwitches.h"
#include "VoiceLanes.h"

using quorvex::Env;
using quorvex::ParamSnapshot;

namespace
{
constexpr double kRate = 48000.0;

// The audio thread runs with denormals flushed to zero; so does this test.
struct FlushDenormals
{
#if defined(__SSE__)
    unsigned int saved = _mm_getcsr();
    FlushDenormals()
    {
        _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
        _MM_SET_DENORMALS_ZERO_MODE (_MM_DENORMALS_ZERO_ON);
    }
    ~FlushDenormals() { _mm_setcsr (saved); }
#endif
};
} // namespace

// In lanes, an envelope moves by its stage's rule and takes the whole step
// only on the sample a stage ends. Sample for sample, both envelopes must
// equal the whole step taken every sample, and the whole step must be rare.
TEST (VoiceLanes, EnvelopesByStageRulesMatchTheWholeStep)
{
    const FlushDenormals flush;
    struct Case
    {
        int model;
        float vcaMode; // 1: the gate shape
        float a, d, s, r;
    };
    const Case cases[] = {
        { quorvex::kModel202, 0.0f, 2.0f, 4.0f, 6.0f, 3.0f },
        { quorvex::kModel202, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, // sustain 0: a held level of 0
        { quorvex::kModel303, 1.0f, 1.0f, 5.0f, 0.0f, 2.0f },
        { quorvex::kModelVazarov, 1.0f, 0.0f, 3.0f, 10.0f, 9.0f },
        { quorvex::kModelVazarov, 0.0f, 7.0f, 1.0f, 3.0f, 10.0f },
    };
    for (const auto& c : cases)
    {
        ParamSnapshot p;
        p.model = static_cast<float> (c.model);
        p.vca_mode = c.vcaMode;
        p.env_a = c.a;
        p.env_d = c.d;
        p.env_s = c.s;
        p.env_r = c.r;
        quorvex::VoiceBlockSettings s;
        s.env = quorvex::makeEnvSettings (p, kRate);

        Env amp, mod;
        amp.coefs = s.env.amp;
        mod.coefs = s.env.mod;
        quorvex::VoiceLanes<1> lanes;
        lanes.live[0] = 1.0;
        int wholeSteps = 0;

        // Note on, held for 3 s, off for 2 s, on again for 0.1 s; then a
        // broken level.
        const auto play = [&] (int samples) {
            for (int n = 0; n < samples; ++n)
            {
                amp.step();
                mod.step();
                lanes.stepEnvelopes (0, s);
                if (lanes.stageEnds[0] != 0.0)
                {
                    lanes.endStages (0, s);
                    ++wholeSteps;
                }
                ASSERT_EQ (lanes.amp.level[0], amp.value) << "model " << c.model << " sample " << n;
                ASSERT_EQ (lanes.mod.level[0], mod.value) << "model " << c.model << " sample " << n;
                ASSERT_EQ (lanes.amp.stage[0], amp.state) << "model " << c.model << " sample " << n;
                ASSERT_EQ (lanes.mod.stage[0], mod.state) << "model " << c.model << " sample " << n;
            }
        };
        const auto setStages = [&] (std::int32_t stage) {
            amp.state = mod.state = stage;
            lanes.amp.stage[0] = lanes.mod.stage[0] = stage;
            lanes.amp.setRule (0, s.env.amp);
            lanes.mod.setRule (0, s.env.mod);
        };
        setStages (quorvex::kEnvAttack);
        play (3 * 48000);
        setStages (quorvex::kEnvRelease);
        play (2 * 48000);
        setStages (quorvex::kEnvAttack);
        play (4800);
        // A level that is not a finite number restarts from silence.
        for (const double bad : { std::numeric_limits<double>::infinity(), std::nan ("") })
        {
            amp.value = lanes.amp.level[0] = bad;
            play (10);
        }
        EXPECT_LE (wholeSteps, 14) << "model " << c.model << ": a stage's end is rare";
    }
}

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
