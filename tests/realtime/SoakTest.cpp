// Ten minutes of audio with every parameter automated at random (the extremes
// included), random block sizes, sample-rate changes, a transport that
// starts, stops and jumps, and dense MIDI.

#include "AllocationCounter.h"
#include "TestHost.h"

namespace
{
// A random raw value for a parameter: one of its ends a third of the time.
float randomValue (juce::Random& random, const juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    switch (random.nextInt (6))
    {
        case 0: return range.start;
        case 1: return range.end;
        default: return range.start + random.nextFloat() * (range.end - range.start);
    }
}

juce::MidiBuffer randomMidi (juce::Random& random, int numSamples)
{
    juce::MidiBuffer midi;
    const int count = random.nextInt (random.nextInt (8) == 0 ? 300 : 6);
    for (int i = 0; i < count; ++i)
    {
        const int note = random.nextInt (128);
        const int pos = random.nextInt (juce::jmax (1, numSamples));
        if (random.nextBool())
            midi.addEvent (juce::MidiMessage::noteOn (1 + random.nextInt (16), note,
                                                      static_cast<juce::uint8> (1 + random.nextInt (127))),
                           pos);
        else
            midi.addEvent (juce::MidiMessage::noteOff (1 + random.nextInt (16), note), pos);
    }
    return midi;
}

juce::MidiBuffer allNotesOff()
{
    juce::MidiBuffer midi;
    for (int n = 0; n < 128; ++n)
        midi.addEvent (juce::MidiMessage::noteOff (1, n), 0);
    return midi;
}
} // namespace

TEST (Soak, TenMinutesOfEverythingStaysFiniteBoundedAndAllocationFree)
{
    TestHost host (48000.0, 2, 2048);
    juce::Random random (2026);
    const auto& params = host.processor.getParameters();
    const double rates[] = { 48000.0, 44100.0, 96000.0 };
    const double totalSeconds = 600.0;
    double rendered = 0.0;
    int block = 0;
    float peak = 0.0f;
    long allocationsSeen = 0;

    for (int section = 0; section < 3; ++section)
    {
        // Sample-rate changes happen between blocks, as a host does them.
        host.sampleRate = rates[section];
        host.processor.setRateAndBufferSizeDetails (host.sampleRate, 2048);
        host.processor.prepareToPlay (host.sampleRate, 2048);

        const double sectionEnd = totalSeconds * (section + 1) / 3.0;
        while (rendered < sectionEnd)
        {
            if (block % 4 == 0)
                for (int i = 0; i < 5; ++i)
                {
                    auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[random.nextInt (params.size())]);
                    p->setValueNotifyingHost (p->convertTo0to1 (randomValue (random, *p)));
                }
            if (block % 97 == 0)
                host.playing = ! host.playing;
            if (block % 131 == 0)
                host.ppq = random.nextDouble() * 200.0 - 20.0; // jumps, before zero too
            if (block % 53 == 0)
                host.bpm = 20.0 + random.nextDouble() * 280.0;

            const int n = 1 + random.nextInt (2048);
            const auto midi = randomMidi (random, n);
            host.buffer.setSize (2, n, false, false, true);
            juce::MidiBuffer copy (midi);
            {
                const allocations::Counter counter;
                host.processor.processBlock (host.buffer, copy);
                allocationsSeen += counter.count();
            }
            if (host.playing)
                host.ppq += n / (host.sampleRate * 60.0 / host.bpm);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float x = host.buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (x)) << "block " << block;
                    peak = std::max (peak, std::abs (x));
                }
            rendered += n / host.sampleRate;
            ++block;
        }
    }
    EXPECT_EQ (allocationsSeen, 0);
    // 0.84 gain and a knee at 0.8 that adds at most 1 / 2.5.
    EXPECT_LE (peak, 1.2f);

    // Every note ends: with the sequencer off and the effects still running,
    // every voice returns to idle and publishes no note.
    host.set ("seq_on", 0.0f);
    host.set ("vca_mode", 1.0f);
    host.render (512, allNotesOff());
    for (int i = 0; i < 200; ++i)
        host.render (512);
    for (int v = 0; v < quorvex::kNumVoices; ++v)
    {
        EXPECT_FALSE (host.voice (v).isSounding()) << v;
        EXPECT_EQ (host.publishedNote (v), -1) << v;
    }
}
