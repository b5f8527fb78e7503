// The voices, output stage and effects heard through the whole processor.

#include "TestHost.h"

#include "VoiceEngine.h"
#include "dsp/NotePitch.h"

namespace
{
constexpr int kBlock = 512;

// Largest absolute sample in [from, to); `to` is clamped to the vector's size, so an end past the
// data is allowed, and an empty range gives 0.
float peakOf (const std::vector<float>& x, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

// Reports no transport and zeroes grit, both effect mixes and satch; each test calls this first
// and then raises only the controls it examines.
void quietHost (TestHost& host)
{
    host.playHead.report = quorvex::host::OfflinePlayHead::Report::none;
    host.set ("grit", 0.0f);
    host.set ("rev_mix", 0.0f);
    host.set ("del_mix", 0.0f);
    host.set ("satch", 0.0f);
}
} // namespace

TEST (VoiceRender, SilenceInGivesExactZerosOnEveryChannel)
{
    for (const int channels : { 1, 2 })
    {
        TestHost host (48000.0, channels);
        quietHost (host);
        // The mixes are raised after quietHost, so the test checks that empty reverb and delay
        // lines add nothing, not only that they are off.
        host.set ("rev_mix", 5.0f);
        host.set ("del_mix", 5.0f);
        // 20 blocks of 512 samples must all be exactly 0.0f; even a tiny residue in any channel
        // fails ASSERT_EQ.
        for (int b = 0; b < 20; ++b)
        {
            host.render (kBlock);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    ASSERT_EQ (host.buffer.getSample (ch, i), 0.0f);
        }
    }
}

TEST (VoiceRender, GritIsAQuietNoiseFloorAndSeedable)
{
    // Each call builds a fresh host, so two calls differ only by their seed.
    const auto noiseOf = [] (juce::int64 seed) {
        TestHost host;
        quietHost (host);
        host.set ("grit", 1.0f);
        host.processor.seedRandomness (seed);
        return renderChannel (host, 4800);
    };
    const auto a = noiseOf (5);
    // grit 1: +-3 x 1.2589e-4 before the final stage's 0.84.
    EXPECT_LE (peakOf (a, 0, a.size()), 3.7768e-4f * 0.84f * 1.0001f);
    // A floor at 90% of the ceiling checks that the noise reaches close to its full range, not
    // just that it is nonzero.
    EXPECT_GT (peakOf (a, 0, a.size()), 3.7768e-4f * 0.84f * 0.9f);
    EXPECT_EQ (a, noiseOf (5)) << "the same seed repeats exactly";
    EXPECT_NE (a, noiseOf (6));
}

TEST (VoiceRender, SkippingNoiseDrawsLandsWhereDrawingThemDoes)
{
    // The counts run from none, through one and just under a block, to a large odd count, so
    // skipRandomDraws must match nextFloat draw for draw.
    for (const juce::int64 draws : { 0LL, 1LL, 2LL, 511LL, 4800LL, 1000003LL })
    {
        juce::Random drawn (42), skipped (42);
        for (juce::int64 i = 0; i < draws; ++i)
            drawn.nextFloat();
        quorvex::skipRandomDraws (skipped, draws);
        // Equal seeds mean equal generator state, so every later draw from the two generators
        // matches as well.
        EXPECT_EQ (skipped.getSeed(), drawn.getSeed()) << draws;
    }
}

TEST (VoiceRender, NoiseContinuesThroughBlocksWithoutGrit)
{
    // Blocks at grit 0 move the noise on as if it had played: the noise
    // after grit comes up is the same as with grit on all along.
    const auto noiseAfter = [] (float gritBefore) {
        TestHost host;
        quietHost (host);
        host.processor.seedRandomness (5);
        host.set ("grit", gritBefore);
        // 3 * kBlock + 100 = 1636 samples, not a whole number of blocks.
        renderChannel (host, 3 * kBlock + 100);
        host.set ("grit", 1.0f);
        return renderChannel (host, 2 * kBlock);
    };
    const auto continued = noiseAfter (0.0f);
    EXPECT_EQ (continued, noiseAfter (1.0f));
    // Rules out the two runs matching only because both are silent.
    EXPECT_GT (peakOf (continued, 0, continued.size()), 0.0f);
}

TEST (VoiceRender, EachModelPlaysInTuneWithoutClicksAndAccentIsLouder)
{
    for (int model = 0; model < 3; ++model)
    {
        SCOPED_TRACE (model);
        const auto note = [&] (int velocity) {
            TestHost host;
            quietHost (host);
            host.set ("model", static_cast<float> (model));
            host.set ("mix_saw", 10.0f);
            host.set ("mix_sqr", 0.0f);
            host.set ("vcf_freq", 9.0f);
            host.set ("vcf_env", 0.0f);
            host.set ("mix_acc", 10.0f);
            // The note is held for 9600 samples and then released for 4800; the tail is appended,
            // so index 9600 is the first sample after the note off.
            auto x = renderChannel (host, 9600, TestHost::noteOn (45, velocity));
            auto tail = renderChannel (host, 4800, TestHost::noteOff (45));
            x.insert (x.end(), tail.begin(), tail.end());
            return x;
        };
        const auto plain = note (90);
        const auto accented = note (127);

        // Pitch is measured from sample 2400 to 9600, past the attack, and must be within 0.3% of
        // the note's pitch.
        EXPECT_NEAR (measuredFrequency (plain, 2400, 9600, 48000.0), quorvex::notePitchHz (45),
                     quorvex::notePitchHz (45) * 0.003);
        EXPECT_GT (peakOf (plain, 0, 9600), 0.05f) << "audible";
        EXPECT_LT (std::abs (plain[0]), 0.01f) << "the note fades in";
        // From 2400 samples after the note off to the end, every sample must stay under 1e-4.
        EXPECT_LT (peakOf (plain, 9600 + 2400, 14400), 1e-4f) << "the release ends in silence";
        float step = 0.0f;
        // Largest change between neighbouring samples over the 480 samples after the note off; a
        // sudden cut in the envelope would show up as a large step.
        for (size_t i = 9600; i < 9600 + 480; ++i)
            step = std::max (step, std::abs (plain[i] - plain[i - 1]));
        EXPECT_LT (step, 0.25f) << "no jump at the release";
        // Velocity 127 against 90 must give at least 15% more peak over the held part.
        EXPECT_GT (peakOf (accented, 2400, 9600), 1.15f * peakOf (plain, 2400, 9600));
    }
}

TEST (VoiceRender, SixHeldVoicesStayBelowTheOutputBound)
{
    // No quietHost here: six full-velocity notes go through every effect at its maximum, which
    // tests the output bound in its worst case.
    TestHost host;
    host.set ("poly", 1.0f);
    host.set ("vca_mode", 0.0f);
    host.set ("env_s", 10.0f);
    host.set ("volume", 10.0f);
    host.set ("mix_saw", 10.0f);
    host.set ("vcf_res", 10.0f);
    host.set ("satch", 10.0f);
    host.set ("rev_mix", 10.0f);
    host.set ("del_mix", 10.0f);
    host.set ("del_fb", 10.0f);
    juce::MidiBuffer chord;
    for (int note : { 36, 40, 43, 47, 50, 55 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (127)), 0);
    const auto x = renderChannel (host, 48000, chord);
    // 0.84 gain, then a knee at 0.8 that can add at most 1 / 2.5.
    EXPECT_LT (peakOf (x, 0, x.size()), 1.2f);
    EXPECT_GT (peakOf (x, 0, x.size()), 0.3f);
}

TEST (Effects, OffMeansExactlyDry)
{
    // With fx_on off, the effect settings are at their maximum; with it on, they stay at
    // quietHost's zeros. Equal renders therefore mean that switching the effects off ignores those
    // settings entirely.
    const auto render = [] (bool fxOn) {
        TestHost host;
        quietHost (host);
        host.set ("fx_on", fxOn ? 1.0f : 0.0f);
        if (! fxOn)
        {
            host.set ("satch", 10.0f);
            host.set ("del_mix", 10.0f);
            host.set ("rev_mix", 10.0f);
        }
        return renderChannel (host, 24000, TestHost::noteOn (40, 110));
    };
    EXPECT_EQ (render (false), render (true));
}

TEST (Effects, DelayTimesAndEmptyLineHalvesTheDry)
{
    const struct
    {
        double bpm;
        float delTime;
        float sync;
        // Expected echo offset in samples at 48 kHz: 24000 is 0.5 s, 91200 is 1.9 s and 23040 is
        // 0.47 s.
        int expectedDelay;
    } cases[] = {
        { 120.0, 8.0f, 1.0f, 24000 }, // one quarter note at 120 BPM: 0.5 s
        { 60.0, 10.0f, 1.0f, 91200 }, // four quarters at 60 BPM ask 4 s; capped at 1.9 s
        { 120.0, 5.0f, 0.0f, 23040 }, // free: 0.5 x 0.9 + 0.02 = 0.47 s
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedDelay);
        const auto render = [&] (float mix) {
            TestHost host;
            quietHost (host);
            host.bpm = c.bpm;
            // The play head reports everything, so the synced cases take their tempo from
            // host.bpm.
            host.playHead.report = quorvex::host::OfflinePlayHead::Report::everything;
            host.set ("volume", 3.0f);
            host.set ("vca_mode", 1.0f);
            host.set ("fx_sync", c.sync);
            host.set ("del_time", c.delTime);
            host.set ("del_fb", 0.0f);
            host.set ("del_mix", mix);
            // The note runs only from sample 4000 to 6000, so the window checked from 4000 to 7000
            // holds dry signal alone.
            juce::MidiBuffer midi = TestHost::noteOn (45, 100, 4000);
            midi.addEvent (juce::MidiMessage::noteOff (1, 45), 6000);
            // A length of expectedDelay + 12000 leaves room for index 6999 + expectedDelay in the
            // echo check.
            return renderChannel (host, c.expectedDelay + 12000, midi);
        };
        const auto wet = render (10.0f);
        const auto dry = render (0.0f);

        // Before the echo, with the mix settled, the output is half the dry.
        for (size_t i = 4000; i < 7000; ++i)
            ASSERT_NEAR (wet[i], 0.5f * dry[i], 1e-5f) << i;
        // The echo is the dry signal, delayed.
        for (size_t i = 4000; i < 7000; ++i)
            ASSERT_NEAR (wet[i + static_cast<size_t> (c.expectedDelay)], dry[i], 1e-4f) << i;
    }
}
