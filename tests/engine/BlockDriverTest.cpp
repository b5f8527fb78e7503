/*
 * Drives the whole processor through TestHost. render runs one block with MIDI, set changes a
 * parameter, and voice(v) and publishedNote(v) read back per-voice state. The tests cover note
 * pitch, mono and six-voice poly allocation, velocity, the per-block event cap, event order,
 * zero-sample blocks, bus layouts, deferred program changes, and random MIDI at several sample
 * rates.
 */
#include "TestHost.h"

namespace
{
// Scans every channel and sample, and returns true at the first NaN or infinity.
bool anyNonFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return true;
    return false;
}
} // namespace

TEST (NotePitch, VoiceTargetFollowsTheStretchedScale)
{
    TestHost host;
    // Pitch is equal temperament around note 48. Each semitone above 48 is 3 cents flat and each
    // semitone below is 8.9 cents sharp, so note 36 sits 12 × 8.9 = 106.8 cents above its
    // equal-tempered pitch.
    const struct
    {
        int note;
        double hz;
    } cases[] = {
        { 69, 440.0 * std::pow (2.0, (21 * -3.0 / 1200.0) / 12.0) },
        { 48, 440.0 * std::pow (2.0, -21.0 / 12.0) },
        { 36, 440.0 * std::pow (2.0, (-33.0 + 12 * 8.9 / 1200.0) / 12.0) },
        { 49, 440.0 * std::pow (2.0, (-20.0 - 3.0 / 1200.0) / 12.0) },
        { 0, 440.0 * std::pow (2.0, (-69.0 + 48 * 8.9 / 1200.0) / 12.0) },
        { 127, 440.0 * std::pow (2.0, (58.0 - 79 * 3.0 / 1200.0) / 12.0) },
    };
    for (const auto& c : cases)
    {
        host.render (16, TestHost::noteOn (c.note, 100));
        EXPECT_NEAR (host.voice (0).targetFreq(), c.hz, c.hz * 1e-9) << c.note;
        EXPECT_EQ (host.voice (0).glideFreq(), host.voice (0).targetFreq()) << "no portamento: the pitch jumps";
        // Releasing the note between cases lets the next note-on start on voice 0 again.
        host.render (16, TestHost::noteOff (c.note));
    }
    // 130.81 Hz is C3 in equal temperament; note 48 sits exactly there.
    host.render (16, TestHost::noteOn (48, 100));
    EXPECT_NEAR (host.voice (0).targetFreq(), 130.8128, 1e-3);
}

TEST (VoiceAllocation, PolyReusesSameNoteThenFreeVoiceThenStealsOldest)
{
    TestHost host;
    host.set ("poly", 1.0f);

    // Three distinct notes fill voices 0, 1 and 2 in order.
    for (int note : { 60, 62, 64 })
        host.render (8, TestHost::noteOn (note, 90));
    EXPECT_EQ (host.publishedNote (0), 60);
    EXPECT_EQ (host.publishedNote (1), 62);
    EXPECT_EQ (host.publishedNote (2), 64);

    // A repeated note retriggers the voice that already plays it.
    host.render (8, TestHost::noteOn (60, 90));
    // age() reads 4 here, the number of the note-on that last triggered the voice, and voice 3
    // stays unused.
    EXPECT_EQ (host.publishedNote (3), -1);
    EXPECT_EQ (host.voice (0).age(), 4);

    for (int note : { 65, 67, 69 })
        host.render (8, TestHost::noteOn (note, 90));
    for (int v = 0; v < 6; ++v)
        EXPECT_TRUE (host.voice (v).active()) << v;

    // Seventh distinct note: voice 1 (note 62) holds the oldest note-on now.
    host.render (8, TestHost::noteOn (71, 90));
    // The stolen voice takes note 71, while voice 0 keeps note 60 because its retrigger made it
    // newer.
    EXPECT_EQ (host.publishedNote (1), 71);
    EXPECT_EQ (host.publishedNote (0), 60);

    // Poly note-off releases every active voice of that note.
    host.render (8, TestHost::noteOff (60));
    EXPECT_FALSE (host.voice (0).active());
    EXPECT_EQ (host.publishedNote (0), -1);
}

TEST (VoiceAllocation, MonoOnlyTheLastKeyReleases)
{
    TestHost host;
    host.render (8, TestHost::noteOn (57, 90)); // A
    host.render (8, TestHost::noteOn (59, 90)); // B
    // In mono, releasing a key other than the last one pressed leaves the voice playing the last
    // key.
    host.render (8, TestHost::noteOff (57));
    EXPECT_TRUE (host.voice (0).active());
    EXPECT_EQ (host.publishedNote (0), 59);
    host.render (8, TestHost::noteOff (59));
    EXPECT_FALSE (host.voice (0).active());
    EXPECT_EQ (host.publishedNote (0), -1);

    // Releasing the last key releases the voice even while an older key is down.
    host.render (8, TestHost::noteOn (57, 90));
    host.render (8, TestHost::noteOn (59, 90));
    // The voice does not fall back to the older key still held.
    host.render (8, TestHost::noteOff (59));
    EXPECT_FALSE (host.voice (0).active());
}

TEST (VoiceAllocation, VelocityZeroReleasesAndAbove100Accents)
{
    TestHost host;
    host.set ("mix_acc", 8.0f);

    // Velocity 100 gives no accent. Velocity 101 gives an accent target of mix_acc/10 = 0.8.
    host.render (8, TestHost::noteOn (40, 100));
    EXPECT_EQ (host.voice (0).accentTarget(), 0.0f);
    host.render (8, TestHost::noteOn (40, 101));
    EXPECT_FLOAT_EQ (host.voice (0).accentTarget(), 0.8f);

    // A note-on with velocity 0 acts as a note-off.
    host.render (8, TestHost::noteOn (40, 0));
    EXPECT_FALSE (host.voice (0).active());
}

TEST (VoiceAllocation, SwitchingPolyOffReleasesVoicesOneToFiveWithinABlock)
{
    TestHost host;
    host.set ("poly", 1.0f);
    host.render (8, merged ({ TestHost::noteOn (60, 90), TestHost::noteOn (64, 90), TestHost::noteOn (67, 90) }));
    ASSERT_TRUE (host.voice (2).active());
    // The poly change takes effect in the next block: voice 0 keeps sounding and the others are
    // released.
    host.set ("poly", 0.0f);
    host.render (8);
    EXPECT_TRUE (host.voice (0).active());
    EXPECT_FALSE (host.voice (1).active());
    EXPECT_FALSE (host.voice (2).active());
    EXPECT_EQ (host.publishedNote (2), -1);
}

TEST (BlockDriver, KeepsOnly190EventsPerBlock)
{
    TestHost host;
    juce::MidiBuffer midi;
    // This adds 190 note-ons at offsets 0 to 189. The note-off at 300 uses note 30 + 189 % 60 =
    // 39, the last note played, so it would release voice 0 if it were kept.
    for (int i = 0; i < 190; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 30 + i % 60, static_cast<juce::uint8> (90)), i);
    // Beyond the limit: this note-off would have released the voice.
    midi.addEvent (juce::MidiMessage::noteOff (1, 30 + 189 % 60), 300);
    host.render (512, midi);
    EXPECT_EQ (host.voice (0).age(), 190);
    EXPECT_TRUE (host.voice (0).active());
}

TEST (BlockDriver, EventsLandAtTheirSampleInTimeOrder)
{
    TestHost host;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 50, static_cast<juce::uint8> (90)), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 50), 20);
    // The note-off and the note-on share offset 20. The voice ending up active, with age 2, shows
    // they ran in the order they were added.
    midi.addEvent (juce::MidiMessage::noteOn (1, 50, static_cast<juce::uint8> (90)), 20);
    host.render (64, midi);
    EXPECT_TRUE (host.voice (0).active()) << "a note-off and a note-on at one offset keep their order";
    EXPECT_EQ (host.voice (0).age(), 2);
}

TEST (BlockDriver, ZeroSampleBlockStillHandlesKeys)
{
    TestHost host;
    host.set ("poly", 1.0f);
    host.render (8, merged ({ TestHost::noteOn (60, 90), TestHost::noteOn (64, 90) }));
    host.set ("poly", 0.0f);
    host.render (0);
    EXPECT_FALSE (host.voice (1).active()) << "the poly release runs in a 0-sample block";

    host.render (8, TestHost::noteOn (50, 90));
    host.render (0, TestHost::noteOff (50));
    EXPECT_FALSE (host.voice (0).active()) << "a key released in a 0-sample block is not lost";
}

TEST (BlockDriver, MonoOutputBufferIsAccepted)
{
    // The host is built with one output channel.
    TestHost host (48000.0, 1);
    EXPECT_EQ (host.processor.getTotalNumOutputChannels(), 1);
    host.render (256, TestHost::noteOn (45, 120));
    EXPECT_FALSE (anyNonFinite (host.buffer));
    EXPECT_TRUE (host.processor.isBusesLayoutSupported (host.processor.getBusesLayout()));

    // A quadraphonic output bus is rejected.
    juce::AudioProcessor::BusesLayout quad;
    quad.outputBuses.add (juce::AudioChannelSet::quadraphonic());
    EXPECT_FALSE (host.processor.isBusesLayoutSupported (quad));
}

TEST (BlockDriver, ProgramChangeOnlySchedules)
{
    TestHost host;
    juce::MidiBuffer midi;
    // The program change is only stored in pendingProgram during the block. serviceMessageThread
    // applies it and resets pendingProgram to −1.
    midi.addEvent (juce::MidiMessage::programChange (3, 7), 5);
    host.render (128, midi);
    EXPECT_EQ (host.processor.shared.pendingProgram.load(), 7);
    EXPECT_EQ (host.processor.getCurrentProgram(), 0);
    host.processor.serviceMessageThread();
    EXPECT_EQ (host.processor.shared.pendingProgram.load(), -1);
    EXPECT_EQ (host.processor.getCurrentProgram(), 7);
}

TEST (BlockDriver, AbsurdInputStaysBoundedAndFinite)
{
    // The run covers four sample rates and blocks of 0, 1, 8192 and 333 samples. Each block gets
    // 3000 random three-byte messages with status bytes 0x80 to 0xEF, data bytes up to 255 and
    // offsets from −5 to n + 4.
    for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        TestHost host (rate, 2, 8192);
        host.set ("poly", 1.0f);
        juce::Random random (42);
        for (const int n : { 0, 1, 8192, 333 })
        {
            juce::MidiBuffer midi;
            for (int i = 0; i < 3000; ++i)
            {
                const auto data1 = static_cast<juce::uint8> (random.nextInt (256));
                const auto data2 = static_cast<juce::uint8> (random.nextInt (256));
                const juce::uint8 bytes[] = { static_cast<juce::uint8> (0x80 + random.nextInt (0x70)), data1, data2 };
                midi.addEvent (bytes, 3, random.nextInt (n + 10) - 5);
            }
            host.render (n, midi);
            EXPECT_FALSE (anyNonFinite (host.buffer)) << rate << " Hz, block " << n;
            // Even with data bytes up to 255, no voice may publish a note above 127.
            for (int v = 0; v < 6; ++v)
                EXPECT_LE (host.publishedNote (v), 127);
        }
    }
}
