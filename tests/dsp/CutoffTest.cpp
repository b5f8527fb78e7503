#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Cutoff.h"
#include "SectionSwitches.h"
#include "VoiceLanes.h"

using namespace quorvex;

namespace
{
CutoffSettings settingsFor (int model, ParamSnapshot p, double sampleRate = 48000.0)
{
    p.model = static_cast<float> (model);
    return makeCutoffSettings (applySectionSwitches (p).values, sampleRate);
}

// The stepper as a sounding voice's lane runs it, one sample at a time.
// The lane's modulation is at rest, so the cutoff it would take is the
// smoothed cutoff handed in; `asked` counts the samples it took one.
struct LaneStepper
{
    VoiceLanes<1> lane;
    int asked = 0;

    LaneStepper() { lane.live.mark[0] = 1.0; }

    double process (double cutoffIn, const CutoffSettings& s)
    {
        lane.countHold (0, s);
        if (lane.requantise[0])
        {
            lane.requantiseCutoff (0, s, cutoffIn);
            ++asked;
        }
        return lane.cutoff[0];
    }
};
} // namespace

TEST (CutoffSettings, BaseCutoffAndEnvelopeDepthPerModel)
{
    struct Case
    {
        int model;
        float vcfFreq, vcfEnv;
        double hz, octaves;
    };
    const Case cases[] = {
        { kModel303, 9.5f, 5.0f, 1850.0 * std::sqrt (2400.0 / 1850.0), 2.4 }, // about 2107 Hz
        { kModel303, 0.0f, 10.0f, 72.0, 4.6 },
        { kModel202, 0.5f, 5.0f, 7.0, 0.95 }, // flat between 0 and 1
        { kModel202, 10.0f, 8.0f, 11230.9, 5.4 },
        { kModelVazarov, 10.0f, 5.0f, 1671.8, 2.0 },
        { kModelVazarov, 5.0f, 1.0f, 422.9, 0.7 },
    };
    for (const auto& c : cases)
    {
        ParamSnapshot p;
        p.vcf_freq = c.vcfFreq;
        p.vcf_env = c.vcfEnv;
        const auto s = settingsFor (c.model, p);
        EXPECT_NEAR (s.baseCutoff, c.hz, c.hz * 1e-5) << "model " << c.model << " freq " << c.vcfFreq;
        EXPECT_NEAR (s.envDepth, c.octaves, 1e-6) << "model " << c.model << " env " << c.vcfEnv;
    }
    ParamSnapshot p;
    p.vcf_freq = 9.5f;
    EXPECT_NEAR (settingsFor (kModel303, p).baseCutoff, 2107.0, 1.0);
}

TEST (CutoffSettings, LfoDepthAndKeyFollowFollowModelAndSections)
{
    ParamSnapshot p;
    p.vcf_mod = 5.0f;
    p.vcf_kybd = 10.0f;

    const auto mc = settingsFor (kModel202, p); // no sections on this model
    EXPECT_DOUBLE_EQ (mc.lfoDepth, 0.5);
    EXPECT_DOUBLE_EQ (mc.keyFollow, 1.0);

    p.sec_lfo = p.sec_vcf = 1.0f;
    const auto vz = settingsFor (kModelVazarov, p);
    EXPECT_EQ (vz.lfoDepth, 0.0);
    EXPECT_EQ (vz.keyFollow, 0.0);

    const auto tbOpen = settingsFor (kModel303, p);
    EXPECT_DOUBLE_EQ (tbOpen.lfoDepth, 0.5);
    EXPECT_DOUBLE_EQ (tbOpen.keyFollow, 1.0);

    p.sec_lfo = 0.0f; // LFO section closed: no LFO on the filter, key follow stays
    const auto tbNoLfo = settingsFor (kModel303, p);
    EXPECT_EQ (tbNoLfo.lfoDepth, 0.0);
    EXPECT_DOUBLE_EQ (tbNoLfo.keyFollow, 1.0);

    p.sec_lfo = 1.0f;
    p.sec_vcf = 0.0f;
    const auto tbNoVcf = settingsFor (kModel303, p);
    EXPECT_EQ (tbNoVcf.lfoDepth, 0.0);
    EXPECT_EQ (tbNoVcf.keyFollow, 0.0);
}

TEST (CutoffSettings, StepperOnlyOnVazarovAndAboveThreshold)
{
    ParamSnapshot p;
    p.bb_cstep = 10.0f;
    EXPECT_FALSE (settingsFor (kModel303, p).stepperOn);
    EXPECT_FALSE (settingsFor (kModel202, p).stepperOn);

    const auto full = settingsFor (kModelVazarov, p, 48000.0);
    EXPECT_TRUE (full.stepperOn);
    EXPECT_EQ (full.stepHoldSamples, 1824); // 38 ms
    EXPECT_DOUBLE_EQ (full.stepsPerOctave, 2.0);
    EXPECT_EQ (settingsFor (kModelVazarov, p, 44100.0).stepHoldSamples, 1675); // 1675.8 truncated

    p.bb_cstep = 0.05f; // c = 0.005
    EXPECT_FALSE (settingsFor (kModelVazarov, p).stepperOn);
    p.bb_cstep = 0.2f; // c = 0.02: just on, ~1/16 octave, ~2.7 ms
    const auto fine = settingsFor (kModelVazarov, p);
    EXPECT_TRUE (fine.stepperOn);
    EXPECT_NEAR (fine.stepsPerOctave, 15.72, 1e-6);
    EXPECT_EQ (fine.stepHoldSamples, static_cast<int> ((0.036 * 0.02 + 0.002) * 48000.0));
}

TEST (VoiceCutoff, CombinesLfoEnvelopeAccentAndKeyFollow)
{
    CutoffSettings s;
    s.envDepth = 2.4;
    s.lfoDepth = 0.5;
    s.keyFollow = 1.0;
    const auto cutoff = [&] (double lfo, double env, double accent, double glideFreq) {
        return voiceCutoff (s, 500.0, lfo, env, accent, keyFollowFactor (glideFreq, s.keyFollow));
    };

    // Nothing modulating: the smoothed base cutoff.
    EXPECT_DOUBLE_EQ (cutoff (0.0, 0.0, 0.0, 65.41), 500.0);
    // LFO at +1 with depth 0.5: one octave up.
    EXPECT_NEAR (cutoff (1.0, 0.0, 0.0, 65.41), 1000.0, 1e-9);
    // Envelope at full level: envelope depth in octaves.
    EXPECT_NEAR (cutoff (0.0, 1.0, 0.0, 65.41), 500.0 * std::pow (2.0, 2.4), 1e-6);
    // Accent at full envelope adds 1.5 octaves.
    EXPECT_NEAR (cutoff (0.0, 1.0, 1.0, 65.41), 500.0 * std::pow (2.0, 3.9), 1e-4);
    // Key follow 1: an octave higher note doubles the cutoff; 0.5: half an octave.
    EXPECT_NEAR (cutoff (0.0, 0.0, 0.0, 130.82), 1000.0, 1e-9);
    s.keyFollow = 0.5;
    EXPECT_NEAR (cutoff (0.0, 0.0, 0.0, 261.64), 1000.0, 1e-9);
    // Accent does nothing without the envelope.
    s.keyFollow = 0.0;
    EXPECT_DOUBLE_EQ (cutoff (0.0, 0.0, 1.0, 400.0), 500.0);
}

TEST (CutoffStepper, OffPassesThroughAndForgetsHeldValue)
{
    CutoffSettings off;
    VoiceLanes<1> lane;
    lane.heldCutoff[0] = 700.0;
    lane.startRun (EnvSettings {});
    lane.held[0] = 1.0;
    lane.findLive (0);
    lane.stepCutoff (0, off, 1234.5);
    EXPECT_EQ (lane.cutoff[0], 1234.5);
    lane.endRun (off);
    EXPECT_EQ (lane.heldCutoff[0], 0.0);
}

// Samples on which the voice is quiet do not count towards the hold.
TEST (CutoffStepper, QuietSamplesDoNotCount)
{
    ParamSnapshot p;
    p.bb_cstep = 10.0f;
    const auto s = settingsFor (kModelVazarov, p, 48000.0);
    ASSERT_EQ (s.stepHoldSamples, 1824);
    LaneStepper st;
    for (int i = 0; i < 1000; ++i)
        st.process (500.0, s);
    st.lane.live.mark[0] = 0.0;
    for (int i = 0; i < 5000; ++i)
        st.process (900.0, s);
    st.lane.live.mark[0] = 1.0;
    for (int i = 0; i < 824; ++i)
        EXPECT_EQ (st.process (900.0, s), 512.0); // 500 Hz on the half-octave grid
    EXPECT_EQ (st.asked, 1) << "sounding samples 0 to 1823 hold the first cutoff";
    EXPECT_EQ (st.process (900.0, s), 1024.0) << "sounding sample 1824 takes a new one";
    EXPECT_EQ (st.asked, 2);
}

TEST (CutoffStepper, AsksForTheCutoffOnlyWhenItRequantises)
{
    ParamSnapshot p;
    p.bb_cstep = 10.0f;
    const auto s = settingsFor (kModelVazarov, p, 48000.0);
    ASSERT_EQ (s.stepHoldSamples, 1824); // 38 ms
    LaneStepper st;
    for (int i = 0; i < 4800; ++i)
        st.process (500.0, s);
    EXPECT_EQ (st.asked, 3); // samples 0, 1824 and 3648
}

TEST (CutoffStepper, FullSettingHolds38msAndMovesInHalfOctaves)
{
    ParamSnapshot p;
    p.bb_cstep = 10.0f;
    const auto s = settingsFor (kModelVazarov, p, 48000.0);
    const int n = 48000;

    // A cutoff swinging several octaves every few ms: each re-quantisation
    // picks a new value, so the changes show the hold time.
    {
        LaneStepper st;
        std::vector<int> changes;
        double prev = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double in =
                300.0 * std::pow (2.0, 3.0 * std::sin (2.0 * 3.14159265358979323846 * i / 257.0) + 0.001 * i / n);
            const double o = st.process (in, s);
            if (o != prev)
                changes.push_back (i);
            prev = o;
        }
        ASSERT_GE (changes.size(), 20u);
        EXPECT_EQ (changes[0], 0); // nothing held yet: quantises at once
        int exact = 0;
        for (size_t j = 1; j < changes.size(); ++j)
        {
            EXPECT_EQ ((changes[j] - changes[j - 1]) % 1824, 0);
            exact += (changes[j] - changes[j - 1]) == 1824 ? 1 : 0;
        }
        EXPECT_GE (exact, static_cast<int> (changes.size()) / 2);
    }

    // A slow sweep, 4 octaves in one second: every change is half an octave
    // and lands on the half-octave grid.
    {
        LaneStepper st;
        std::vector<double> out;
        for (int i = 0; i < n; ++i)
            out.push_back (st.process (200.0 * std::pow (2.0, 4.0 * i / n), s));

        EXPECT_NEAR (out[0], std::pow (2.0, 7.5), 1e-9); // log2(200) * 2 = 15.29 -> 15
        int steps = 0;
        for (size_t i = 1; i < out.size(); ++i)
        {
            if (out[i] == out[i - 1])
                continue;
            ++steps;
            EXPECT_NEAR (std::log2 (out[i] / out[i - 1]), 0.5, 1e-9);
            const double halfOctaves = 2.0 * std::log2 (out[i]);
            EXPECT_NEAR (halfOctaves, std::round (halfOctaves), 1e-9);
        }
        EXPECT_EQ (steps, 8);
    }
}

TEST (CutoffStepper, RoundsHalfStepsAwayFromZero)
{
    CutoffSettings s;
    s.stepperOn = true;
    s.stepHoldSamples = 10;
    s.stepsPerOctave = 1.5;
    LaneStepper st;
    // log2(8) * 1.5 = 4.5 rounds to 5, not to the even 4.
    EXPECT_NEAR (st.process (8.0, s), std::pow (2.0, 5.0 / 1.5), 1e-9);
    EXPECT_EQ (st.lane.stepCount[0], 0.0);
}
