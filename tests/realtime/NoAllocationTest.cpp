// Counts every heap allocation made, and every mutex locked, while
// processBlock runs.

#include "AllocationCounter.h"
#include "TestHost.h"

#include <mutex>

namespace
{
// Renders with allocation and lock counting switched on for exactly the
// block call: the sum of both.
long allocationsDuring (TestHost& host, int numSamples, const juce::MidiBuffer& midi)
{
    // setSize runs before the counter exists, so a resize is never counted. Its last argument asks
    // JUCE to keep the existing storage when shrinking. The host is built with 2048 samples, and
    // every n is at most 2048.
    auto& buffer = host.buffer;
    buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
    // The copy is made before counting starts, so its own allocation is excluded. processBlock
    // receives the copy, so it may rewrite it without touching the caller's buffer.
    juce::MidiBuffer copy (midi);
    // Only processBlock runs while this counter is alive, so anything counted comes from the block
    // call.
    const allocations::Counter counter;
    host.processor.processBlock (buffer, copy);
    // The two counts are added, so any allocation or any lock fails the test. For example, 0
    // allocations and 1 lock returns 1.
    return counter.count() + counter.locks();
}

// Adds 400 events at random positions in [0, numSamples), so several events can share a sample.
// nextInt (7) picks the kind: 0 note-off, 1 program change, 2 controller, 3 pitch wheel, and 4 to
// 6 note-on, so three kinds in seven are note-ons.
juce::MidiBuffer denseMidi (juce::Random& random, int numSamples)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < 400; ++i)
    {
        const int note = random.nextInt (128);
        const int pos = random.nextInt (numSamples);
        switch (random.nextInt (7))
        {
            case 2: // any controller, the panic messages included
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + random.nextInt (16), random.nextInt (128),
                                                                   random.nextInt (128)),
                               pos);
                break;
            // 16384 covers the whole 14-bit wheel range, 0 to 16383.
            case 3: midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), pos); break;
            case 0: midi.addEvent (juce::MidiMessage::noteOff (1 + random.nextInt (16), note), pos); break;
            case 1: midi.addEvent (juce::MidiMessage::programChange (1, random.nextInt (128)), pos); break;
            default:
                // Velocity 0 is possible here.
                midi.addEvent (juce::MidiMessage::noteOn (1 + random.nextInt (16), note,
                                                          static_cast<juce::uint8> (random.nextInt (128))),
                               pos);
        }
    }
    return midi;
}
} // namespace

// The delete comes after the counter's scope has closed, so only the single new is counted.
TEST (RealTime, CounterSeesAllocations)
{
    long seen = 0;
    int* p = nullptr;
    {
        const allocations::Counter counter;
        p = new int (3);
        seen = counter.count();
    }
    delete p;
    EXPECT_EQ (seen, 1);
}

// The two guards each lock once, one on a std::mutex and one on a juce::CriticalSection, which
// gives the expected count of 2.
TEST (RealTime, CounterSeesLocks)
{
    if (! allocations::countsLocks())
        GTEST_SKIP() << "locks are counted on Linux";
    std::mutex mutex;
    const allocations::Counter counter;
    {
        const std::lock_guard<std::mutex> hold (mutex);
    }
    juce::CriticalSection section;
    {
        const juce::ScopedLock hold (section);
    }
    EXPECT_EQ (counter.locks(), 2);
}

TEST (RealTime, ProcessBlockAllocatesNothingUnderDenseMidi)
{
    // A fixed seed makes every run draw the same block sizes and events.
    juce::Random random (7);
    for (const char* mode : { "mono", "poly" })
    {
        TestHost host (48000.0, 2, 2048);
        host.set ("poly", std::string (mode) == "poly" ? 1.0f : 0.0f);
        host.set ("seq_on", 1.0f);
        host.set ("rev_mix", 4.0f);
        host.set ("del_mix", 4.0f);
        host.playing = true;
        for (int block = 0; block < 200; ++block)
        {
            // Each modulo puts its event on its own cycle. The model changes at blocks 25, 75, 125
            // and 175. generate is set to 1 at blocks 3, 43, 83 and so on, and to 0 at 23, 63 and
            // so on.
            if (block % 50 == 25)
                host.set ("model", static_cast<float> (random.nextInt (3)));
            // New pattern sets from both triggers, and the transport stopping,
            // starting and jumping.
            if (block % 20 == 3)
                host.set ("generate", block % 40 == 3 ? 1.0f : 0.0f);
            if (block % 30 == 7)
                host.processor.shared.generateRequest = true;
            if (block % 25 == 11)
                host.playing = ! host.playing;
            // The new position is drawn from [-8, 56), so it can fall before zero.
            if (block % 35 == 17)
                host.ppq = random.nextDouble() * 64.0 - 8.0;
            // Editor keys reach the audio thread through the key queue.
            if (block % 10 == 0)
                host.processor.shared.keyboardState.noteOn (1, 40 + block % 30, 0.9f);
            if (block % 10 == 5)
                host.processor.shared.keyboardState.allNotesOff (1);
            // Controllers learned, bend ranges, and now and then a bend on
            // every sample.
            if (block % 15 == 2)
                host.processor.learnController (random.nextInt (quorvex::kNumParameters));
            if (block % 45 == 8)
                host.processor.setBendRange (quorvex::kBendRanges[random.nextInt (7)]);
            if (block % 12 == 6)
                host.processor.serviceMessageThread();
            // Block sizes run from 1 to 2048, which never exceeds the host's buffer.
            const int n = 1 + random.nextInt (2048);
            auto midi = denseMidi (random, n);
            // On blocks 9, 49, 89 and so on, a pitch-wheel event is added on every sample, on top
            // of the dense MIDI.
            if (block % 40 == 9)
                for (int i = 0; i < n; ++i)
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), i);
            EXPECT_EQ (allocationsDuring (host, n, midi), 0) << mode << " block " << block;
        }
    }
}
