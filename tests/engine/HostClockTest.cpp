// The processor under hosts that report their transport differently: a
// rounded position, no quarter-note position at all, or a broken tempo.

#include "PatternImages.h"
#include "TestHost.h"

#include <cmath>
#include <limits>

namespace
{
enum class Report
{
    exact,       // position in quarter notes, as the renderer gives it
    rounded1920, // rounded to 1/1920 of a quarter note
    barAndFrame, // bar, time signature and frame, no quarter-note position
    lv2Changes,  // as barAndFrame, in the first block only (an LV2 host
                 // reports the transport when it changes), to a processor
                 // made by the LV2 wrapper
};

// Makes the next processor think the LV2 wrapper made it.
struct MadeByWrapper
{
    explicit MadeByWrapper (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }
};

// A playing host at 120 BPM that reports its position one of the ways above.
struct ReportingHost : MadeByWrapper, TestHost, juce::AudioPlayHead
{
    explicit ReportingHost (Report how)
        : MadeByWrapper (how == Report::lv2Changes ? juce::AudioProcessor::wrapperType_LV2
                                                   : juce::AudioProcessor::wrapperType_Undefined),
          TestHost (48000.0, 2, 512), report (how)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        offline.usePlayHead (this);
        // Every step a different note: pitch class = step number mod 12.
        auto banks = patterns::allNotes();
        for (int r = 0; r < 16; ++r)
            for (int s = 0; s < 16; ++s)
                banks.pitch[r][s] = s % 12;
        const auto image = patterns::imageOf (banks);
        processor.replacePatterns (image.data(), image.size());
        set ("seq_on", 1.0f);
        set ("seq_div", 3.0f);
        set ("seq_gate", 80.0f);
        set ("seq_length", 16.0f);
        set ("seq_notes", 16.0f);
        set ("grit", 0.0f);
        playing = true;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        const double exactPpq = static_cast<double> (samplesPlayed) / 24000.0;
        switch (report)
        {
            case Report::exact: info.setPpqPosition (exactPpq); break;
            case Report::rounded1920: info.setPpqPosition (std::round (exactPpq * 1920.0) / 1920.0); break;
            case Report::lv2Changes:
                if (samplesPlayed > 0)
                    return {};
                [[fallthrough]];
            case Report::barAndFrame:
                info.setBarCount (static_cast<juce::int64> (exactPpq / 4.0));
                info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
                info.setTimeInSamples (samplesPlayed);
                break;
        }
        return info;
    }

    // Renders `total` samples in 512-sample blocks; `key` goes down at
    // sample `keyAt` and up 30000 samples later.
    juce::AudioBuffer<float> playWithKey (int total, int key, juce::int64 keyAt)
    {
        juce::AudioBuffer<float> out (1, total);
        for (int start = 0; start < total; start += 512)
        {
            const int n = std::min (512, total - start);
            juce::MidiBuffer midi;
            if (keyAt >= start && keyAt < start + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (100)),
                               static_cast<int> (keyAt - start));
            if (keyAt + 30000 >= start && keyAt + 30000 < start + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, key), static_cast<int> (keyAt + 30000 - start));
            render (n, midi);
            samplesPlayed += n;
            out.copyFrom (0, start, buffer, 0, 0, n);
            if (start <= keyAt && keyAt < start + n)
                noteAfterKey = voice (0).note();
        }
        return out;
    }

    Report report;
    juce::int64 samplesPlayed = 0;
    int noteAfterKey = -1;
};

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int i = 0; i < a.getNumSamples(); ++i)
        worst = std::max (worst, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    return worst;
}
} // namespace

// Step 16 (step 0 of the second bar) at sample 96000, with E pressed on that
// very sample: the step must sound transposed, and every host must play the
// same samples as the exact one.
TEST (HostClock, RoundedAndBarOnlyHostsPlayTheSameSamplesAsAnExactOne)
{
    ReportingHost exact (Report::exact);
    const auto reference = exact.playWithKey (4 * 96000, 64, 96000);
    EXPECT_GT (reference.getMagnitude (0, 0, reference.getNumSamples()), 0.05f);
    EXPECT_EQ (exact.voice (0).age(), 64) << "four bars of sixteen steps";

    for (const auto how : { Report::rounded1920, Report::barAndFrame, Report::lv2Changes })
    {
        ReportingHost host (how);
        const auto out = host.playWithKey (4 * 96000, 64, 96000);
        EXPECT_EQ (maxDifference (out, reference), 0.0f) << static_cast<int> (how);
        EXPECT_EQ (host.voice (0).age(), 64) << static_cast<int> (how);
    }
}

TEST (HostClock, AKeyOnAStepTransposesThatStep)
{
    for (const auto how : { Report::exact, Report::rounded1920, Report::barAndFrame, Report::lv2Changes })
    {
        ReportingHost host (how);
        // Sample 96000 lies inside the block starting at 95744; its step plays
        // pitch 0 (C, note 36), transposed by the held E to 40.
        host.playWithKey (96512, 64, 96000);
        EXPECT_EQ (host.noteAfterKey, 40) << static_cast<int> (how);
    }
}

// One block with a broken tempo must not leave the synced LFO (or anything
// else) non-finite: the note goes on sounding afterwards.
TEST (HostClock, AudioResumesAfterABadTempoBlock)
{
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           0.0,
                           -120.0,
                           1.0e-300 };
    for (const double tempo : bad)
    {
        TestHost host;
        host.set ("seq_on", 0.0f);
        host.set ("fx_sync", 1.0f);
        host.set ("lfo_rate", 5.0f);
        host.set ("vco_mod", 5.0f);
        host.set ("grit", 0.0f);
        host.playing = true;
        host.render (512, TestHost::noteOn (45, 100));
        host.bpm = tempo;
        host.render (512);
        host.bpm = 120.0;
        host.ppq = 1.0;
        for (int i = 0; i < 4; ++i)
            host.render (512);
        const auto& out = host.buffer;
        bool finite = true;
        for (int i = 0; i < out.getNumSamples(); ++i)
            finite = finite && std::isfinite (out.getSample (0, i));
        EXPECT_TRUE (finite) << tempo;
        EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples()), 0.01f) << tempo;
    }
}
