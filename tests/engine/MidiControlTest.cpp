// MIDI as players send it: pitch bend, controllers on the default map and by
// learning, and the panic messages.

#include "EditorFixture.h"
#include "TestHost.h"

#include "midi/ControllerMap.h"

#include <cmath>

namespace
{
// Every helper here builds a one-event buffer on MIDI channel 1, with the event at sample `pos` of
// the block it is rendered with.
juce::MidiBuffer message (const juce::MidiMessage& m, int pos = 0)
{
    juce::MidiBuffer b;
    b.addEvent (m, pos);
    return b;
}
// `value14` is the 14-bit wheel position, 0 to 16383, with 8192 as the centre.
juce::MidiBuffer bend (int value14, int pos = 0) { return message (juce::MidiMessage::pitchWheel (1, value14), pos); }
juce::MidiBuffer cc (int controller, int value, int pos = 0)
{
    return message (juce::MidiMessage::controllerEvent (1, controller, value), pos);
}

// A dark "TB-303" bass, mono, no effects or grit: its output is close to a
// sine at the note, whose period the rising zero crossings give.
void darkBass (TestHost& host)
{
    // Model 2 is the TB-303 in the editor tests' model list. With the square at 0, the saw at 10,
    // a low cutoff, no filter envelope and sustain at 10, a held key gives a steady, nearly
    // sinusoidal tone for `measuredFrequency`.
    host.set ("model", 2.0f);
    host.set ("fx_on", 0.0f);
    host.set ("grit", 0.0f);
    host.set ("mix_sqr", 0.0f);
    host.set ("mix_saw", 10.0f);
    host.set ("vcf_freq", 2.0f);
    host.set ("vcf_env", 0.0f);
    host.set ("env_s", 10.0f);
}

// The pitch of a held A2 (110 Hz, 0.13 % sharp from the stretched tuning
// below C3) after the given bend and range.
double heldA2With (int value14, int range)
{
    TestHost host;
    darkBass (host);
    // The range is set directly on the processor, before any audio, so the bend is scaled by it
    // from its first sample.
    host.processor.setBendRange (range);
    // The bend arrives 100 samples after the note-on in the same block, so the note starts unbent.
    const auto x = renderChannel (host, 48000, merged ({ TestHost::noteOn (45, 100), bend (value14, 100) }));
    // Measuring from sample 12000 skips the onset and the bend's glide, which the glide test shows
    // is over within 4800 samples at 48 kHz.
    return measuredFrequency (x, 12000, x.size(), host.sampleRate);
}

// This reads the parameter tree's stored value. After a controller it only changes once
// `serviceMessageThread` runs, while `getControlValue` changes within the rendered block.
float raw (QuorvexProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }
int indexOf (const char* id) { return quorvex::paramIndex (id); }
} // namespace

TEST (PitchBend, HeldA2OnTheTb303BendsToItsRange)
{
    struct Case
    {
        int value, range;
        double hz;
    };
    // Worked number for the last case: (12288 - 8192) / 8191 is about 0.5, so 7 semitones give
    // 3.5. Then 110.14 Hz * 2^(3.5/12) is about 134.8 Hz. The 110.14 base is the stretched A2 and
    // not 110.
    const Case cases[] = {
        { 8192, 2, 110.14 },  // centred: the note
        { 16383, 2, 123.5 },  // fully up, two semitones: B2
        { 0, 2, 98.1 },       // fully down: G2
        { 16383, 12, 220.3 }, // an octave up
        { 12288, 7, 134.8 },  // half way up a fifth: 3.5 semitones
    };
    for (const auto& c : cases)
        EXPECT_NEAR (heldA2With (c.value, c.range), c.hz, 0.25) << "bend " << c.value << " range " << c.range;
}

TEST (PitchBend, WheelValuesReachTheRangeBothWays)
{
    // The wheel has 8191 steps above the centre and 8192 below it, yet both ends must map exactly
    // to +1 and -1. Values past 16383 clamp to +1.
    EXPECT_EQ (quorvex::bendFraction (8192), 0.0);
    EXPECT_EQ (quorvex::bendFraction (16383), 1.0);
    EXPECT_EQ (quorvex::bendFraction (0), -1.0);
    EXPECT_EQ (quorvex::bendFraction (99999), 1.0);
}

TEST (PitchBend, AJumpSweepsWithoutStepsAndArrivesExactly)
{
    quorvex::PitchBend b;
    b.prepare (48000.0);
    // At rest, advancing returns a ratio of exactly 1.0.
    EXPECT_EQ (b.advance (1), 1.0);
    b.target = 2.0; // a jump from the centre to the top
    // This copy is advanced in whole runs of `kRunSamples`. At each run boundary it must reach the
    // same ratio as the sample-by-sample sweep, to within 1e-12.
    quorvex::PitchBend inRuns = b;
    double before = b.semitones, largestStep = 0.0;
    int samples = 0;
    // The 48000-sample cap ends the loop if the sweep never reports arrival.
    while (b.moving() && samples < 48000)
    {
        b.advance (1);
        largestStep = std::max (largestStep, b.semitones - before);
        before = b.semitones;
        if (++samples % quorvex::PitchBend::kRunSamples == 0 && b.moving())
        {
            EXPECT_NEAR (inRuns.advance (quorvex::PitchBend::kRunSamples), b.ratio, 1e-12); // a run at once, the same
        }
    }
    EXPECT_LT (largestStep, 0.01); // a hundredth of a semitone per sample at most
    // At 48 kHz, 240 samples is 5 ms and 4800 samples is 0.1 s.
    EXPECT_GT (samples, 240);      // it sweeps for more than 5 ms ...
    EXPECT_LT (samples, 4800);     // ... and has arrived within 0.1 s
    // Two semitones up is a ratio of 2^(2/12), about 1.1225.
    EXPECT_NEAR (b.ratio, std::exp2 (2.0 / 12.0), 1e-9);

    b.target = 0.0;
    while (b.moving())
        b.advance (quorvex::PitchBend::kRunSamples);
    // Exact equality: the return to the centre has to land on 1.0 itself, not merely near it.
    EXPECT_EQ (b.ratio, 1.0); // centred again, exactly
}

TEST (PitchBend, ActsOnEveryVoiceAndOnSequencedNotes)
{
    // Poly: A2 and A3 together; the bend moves both, so the sum keeps A2's period.
    {
        TestHost host;
        darkBass (host);
        host.set ("poly", 1.0f);
        // A2 and A3 are an octave apart, so their sum repeats at A2's period. After a full
        // two-semitone bend that period is B2's, 123.5 Hz, and this only holds if both voices were
        // bent.
        const auto x = renderChannel (
            host, 48000, merged ({ TestHost::noteOn (45, 100), TestHost::noteOn (57, 100), bend (16383, 10) }));
        EXPECT_NEAR (measuredFrequency (x, 12000, x.size(), host.sampleRate), 123.5, 0.3);
    }
    // The sequencer's notes: the same pattern bent up plays higher by the
    // bend throughout, as its zero crossings show.
    const auto sequence = [] (bool bent) {
        TestHost host;
        darkBass (host);
        host.set ("seq_on", 1.0f);
        // The gate of 200 lets the steps overlap, so the output is continuous enough to count
        // crossings.
        host.set ("seq_gate", 200.0f);
        host.playing = true;
        // This short block starts the pattern before the measured stretch begins.
        host.render (64);
        const auto x = renderChannel (host, 96000, bent ? bend (16383) : juce::MidiBuffer());
        int crossings = 0;
        // Counting starts at sample 4800, which leaves the first 0.1 s for the bend's glide.
        for (size_t i = 4800; i < x.size(); ++i)
            crossings += x[i - 1] < 0.0f && x[i] >= 0.0f;
        return crossings;
    };
    // The count of rising zero crossings is proportional to pitch, so the bent count over the
    // unbent count should be about 1.1225.
    EXPECT_NEAR (static_cast<double> (sequence (true)) / sequence (false), std::exp2 (2.0 / 12.0), 0.02);
}

TEST (PitchBend, ResetAllControllersCentresIt)
{
    TestHost host;
    darkBass (host);
    // Renders a full-up bend. The 9600 samples rendered next, 0.2 s at 48 kHz, let the glide
    // settle before the ratio is read.
    host.render (512, merged ({ TestHost::noteOn (45, 100), bend (16383) }));
    renderChannel (host, 9600);
    EXPECT_GT (host.processor.getPitchBendRatio(), 1.12);
    // Controller 121 is Reset All Controllers. It glides the bend back, and the ratio reaches
    // exactly 1.0 once the next 9600 samples are rendered.
    host.render (512, cc (121, 0));
    renderChannel (host, 9600);
    EXPECT_EQ (host.processor.getPitchBendRatio(), 1.0);
}

TEST (Controllers, DefaultMapCoversEachParameterEndToEnd)
{
    struct Case
    {
        int controller;
        const char* param;
    };
    const Case cases[] = { { 74, "vcf_freq" },  { 71, "vcf_res" }, { 73, "env_a" },    { 75, "env_d" },
                           { 72, "env_r" },     { 5, "porta" },    { 76, "lfo_rate" }, { 77, "vco_mod" },
                           { 78, "lfo_delay" }, { 1, "vcf_env" } };
    for (const auto& c : cases)
    {
        TestHost host;
        // The parameter starts at 5 so that a controller value of 0 and one of 127 each show a
        // real change.
        host.set (c.param, 5.0f);
        host.render (64, cc (c.controller, 0));
        EXPECT_EQ (host.processor.getControlValue (indexOf (c.param)), 0.0f) << c.param;
        host.render (64, cc (c.controller, 127));
        EXPECT_EQ (host.processor.getControlValue (indexOf (c.param)), 10.0f) << c.param;
        host.render (64, cc (c.controller, 64));
        // A value of 64 maps linearly onto the 0 to 10 range: 64 / 127 * 10 is about 5.039.
        EXPECT_NEAR (host.processor.getControlValue (indexOf (c.param)), 64.0f / 127.0f * 10.0f, 1e-5f) << c.param;
        host.processor.serviceMessageThread();
        EXPECT_NEAR (raw (host.processor, c.param), 64.0f / 127.0f * 10.0f, 1e-5f) << c.param;
    }
}

// The host hears of a controller's change as an edit, inside a gesture,
// on the message thread; nothing of it happens on the audio thread.
TEST (Controllers, TheHostSeesTheChangeAsAnEdit)
{
    // Records every listener call in order, so the test can check that exactly one begin, value
    // and end gesture reaches the host.
    struct Log : juce::AudioProcessorParameter::Listener
    {
        juce::StringArray calls;
        void parameterValueChanged (int, float v) override { calls.add ("value " + juce::String (v, 3)); }
        void parameterGestureChanged (int, bool starting) override { calls.add (starting ? "begin" : "end"); }
    } log;
    TestHost host;
    auto* freq = host.processor.parameters.getParameter ("vcf_freq");
    freq->addListener (&log);
    host.render (64, cc (74, 127));
    // Rendering alone must not notify: the change waits for the message thread.
    EXPECT_TRUE (log.calls.isEmpty());
    host.processor.serviceMessageThread();
    // The listener sees the normalised value, so 127 arrives as 1.000.
    EXPECT_EQ (log.calls, juce::StringArray ({ "begin", "value 1.000", "end" }));
    host.processor.serviceMessageThread();
    EXPECT_EQ (log.calls.size(), 3); // told once
    freq->removeListener (&log);
}

// A controller takes effect on its own sample: one block with it in the
// middle sounds like two blocks split there.
TEST (Controllers, TakeEffectOnTheirSample)
{
    // In the split render, the second block starts at sample 300 of the unsplit block. So offsets
    // 0 and 50 there match offsets 300 and 350 here, and the bend to 12000 at 100 is the same in
    // both renders.
    const auto renderWith = [] (bool split) {
        TestHost host;
        darkBass (host);
        host.set ("fx_on", 1.0f);
        host.set ("del_mix", 5.0f);
        host.render (512, TestHost::noteOn (45, 100));
        std::vector<float> out;
        const auto keep = [&] (int n) {
            // Only channel 1 is kept. Its delay path carries any timing difference into the later
            // blocks.
            out.insert (out.end(), host.buffer.getReadPointer (1), host.buffer.getReadPointer (1) + n);
        };
        if (split)
        {
            host.render (300, merged ({ bend (12000, 100) }));
            keep (300);
            host.render (212, merged ({ cc (74, 100), cc (71, 90), bend (3000, 50) }));
            keep (212);
        }
        else
        {
            host.render (512, merged ({ bend (12000, 100), cc (74, 100, 300), cc (71, 90, 300), bend (3000, 350) }));
            keep (512);
        }
        // With the delay mixed in, any difference in where the controllers landed would go on
        // echoing through these eight blocks.
        for (int b = 0; b < 8; ++b)
        {
            host.render (512);
            keep (512);
        }
        return out;
    };
    // Exact equality, sample for sample.
    EXPECT_EQ (renderWith (true), renderWith (false));
}

// More controllers and bends than a block keeps in order: no key is lost,
// and each ends on its last value.
TEST (Controllers, FloodsLoseNoKeyAndEndOnTheirLastValues)
{
    TestHost host;
    darkBass (host);
    const auto flood = [] (juce::MidiBuffer& midi) {
        // Each of the 512 samples gets three events, 1536 in all. Controller 74 cycles through all
        // 16 channels, and the last one, on channel 16, still sets the cutoff, so a controller
        // acts on any channel.
        for (int i = 0; i < 512; ++i)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, 74, i % 128), i);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 71, 127 - i % 128), i);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, i * 32), i);
        }
    };
    juce::MidiBuffer first = TestHost::noteOn (45, 100);
    flood (first);
    host.render (512, first);
    EXPECT_TRUE (host.voice (0).active());
    EXPECT_EQ (host.processor.getControlValue (indexOf ("vcf_freq")), 10.0f); // 511 % 128 = 127
    // Resonance ends on 127 - 511 % 128 = 0.
    EXPECT_EQ (host.processor.getControlValue (indexOf ("vcf_res")), 0.0f);
    renderChannel (host, 9600);
    // The last wheel value is 511 * 32 = 16352. The expected ratio uses the default range of 2
    // semitones.
    EXPECT_NEAR (host.processor.getPitchBendRatio(), std::exp2 (2.0 * quorvex::bendFraction (511 * 32) / 12.0), 1e-9);

    juce::MidiBuffer second;
    flood (second);
    // The note-off comes last, after 1536 other events, and must still release the voice.
    second.addEvent (juce::MidiMessage::noteOff (1, 45), 511);
    host.render (512, second);
    EXPECT_FALSE (host.voice (0).active());
}

TEST (Controllers, LearnedBindingsReplaceTheDefaultForControllerAndControl)
{
    TestHost host;
    auto& p = host.processor;
    const int res = indexOf ("vcf_res"), freq = indexOf ("vcf_freq");

    p.learnController (res);
    // Controller 20 has no default binding. The move that teaches it also sets resonance in that
    // same block.
    host.render (64, cc (20, 127)); // the next controller moved is learned, and acts
    EXPECT_EQ (p.getControlValue (res), 10.0f);
    // The binding reaches `controllerMap` only once the message thread has run.
    p.serviceMessageThread();
    EXPECT_EQ (p.shared.controllerMap.controllerOf (res), 20);
    EXPECT_EQ (p.shared.learnCount.load(), 1);
    EXPECT_EQ (p.shared.lastLearnedController.load(), 20);

    host.render (64, cc (71, 0)); // res's default controller no longer drives it
    EXPECT_EQ (p.getControlValue (res), 10.0f);

    p.learnController (res);
    // Controller 74 belongs to the cutoff by default. Learning it for resonance leaves the cutoff
    // with no controller.
    host.render (64, cc (74, 0)); // the cutoff's default controller, taken over
    p.serviceMessageThread();
    host.render (64, cc (74, 127));
    EXPECT_EQ (p.getControlValue (res), 10.0f);
    EXPECT_EQ (p.shared.controllerMap.controllerOf (freq), -1);
    EXPECT_EQ (p.shared.controllerMap.controllerOf (res), 74);
    EXPECT_EQ (p.shared.controllerMap.controllerOf (indexOf ("env_a")), 73); // the others keep theirs

    p.forgetController (res);
    host.render (64, cc (74, 0));
    // After `forgetController`, resonance answers to no controller, so 74 leaves it at 10.
    EXPECT_EQ (p.getControlValue (res), 10.0f);

    p.resetControllerMap();
    host.render (64, cc (74, 0));
    // The reset restores the default map, so 74 drives the cutoff again.
    EXPECT_EQ (p.getControlValue (freq), 0.0f);
    EXPECT_FALSE (p.shared.controllerMap.anyLearned());
}

TEST (Controllers, SwitchesAndChoicesTakeWholeValues)
{
    TestHost host;
    auto& p = host.processor;
    p.learnController (indexOf ("fx_on"));
    // 70 of 127 is past half way, so the switch turns on.
    host.render (16, cc (30, 70));
    p.learnController (indexOf ("model"));
    host.render (16, cc (31, 60));
    p.serviceMessageThread();
    EXPECT_EQ (raw (p, "fx_on"), 1.0f);
    // The choice has three labels, and 60 / 127 * 2 is about 0.94, which rounds to 1.
    EXPECT_EQ (raw (p, "model"), 1.0f); // 60 of 127 is nearest the middle label
    host.render (16, merged ({ cc (30, 40), cc (31, 127) }));
    EXPECT_EQ (p.getControlValue (indexOf ("fx_on")), 0.0f);
    EXPECT_EQ (p.getControlValue (indexOf ("model")), 2.0f);
}

TEST (Controllers, ChannelModeAndDataControllersAreNeverBound)
{
    TestHost host;
    auto& p = host.processor;
    p.learnController (indexOf ("vcf_freq"));
    // These are bank select (0, 32), data entry (6, 38), the parameter-number selectors (98, 101),
    // channel mode messages (120 to 123) and 127. Each is skipped while learning, and the default
    // binding stays in place.
    for (const int controller : { 0, 6, 32, 38, 98, 101, 120, 121, 122, 123, 127 })
        host.render (16, cc (controller, 0));
    p.serviceMessageThread();
    EXPECT_EQ (p.shared.controllerMap.controllerOf (indexOf ("vcf_freq")), 74); // still waiting
    host.render (16, cc (21, 5));
    p.serviceMessageThread();
    EXPECT_EQ (p.shared.controllerMap.controllerOf (indexOf ("vcf_freq")), 21);
}

TEST (MidiSettingsState, WrittenOnlyWhenSetAndRestoredByBothPaths)
{
    QuorvexProcessor first;
    const auto plain = first.getFullState()->toString();
    // Nothing left at its default is written to the state.
    EXPECT_FALSE (plain.contains ("bend_range"));
    EXPECT_FALSE (plain.contains ("MIDI_LEARN"));

    first.setBendRange (12);
    first.shared.controllerMap.learn (indexOf ("vcf_res"), 20);
    first.forgetController (indexOf ("env_a"));
    const auto text = first.getFullState()->toString();
    EXPECT_TRUE (text.contains ("bend_range=\"12\""));
    EXPECT_TRUE (text.contains ("<CC param=\"vcf_res\" cc=\"20\"/>"));
    // A forgotten control is written as "none", which differs from leaving out its default.
    EXPECT_TRUE (text.contains ("<CC param=\"env_a\" cc=\"none\"/>"));

    // A host's state: restored, and a state without them sets the defaults.
    juce::MemoryBlock block;
    first.getStateInformation (block);
    QuorvexProcessor second;
    second.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (second.shared.bendRange.load(), 12);
    EXPECT_EQ (second.shared.controllerMap.controllerOf (indexOf ("vcf_res")), 20);
    EXPECT_EQ (second.shared.controllerMap.controllerOf (indexOf ("env_a")), -1);
    // `controllerTable` is indexed by controller number and holds a parameter index, and it is
    // rebuilt from the restored map.
    EXPECT_EQ (second.shared.controllerTable[20].load(), indexOf ("vcf_res")); // the audio thread's table follows
    juce::MemoryBlock again;
    second.getStateInformation (again);
    // Saving the restored processor gives exactly the same bytes.
    EXPECT_EQ (again, block);

    QuorvexProcessor plainHost;
    juce::MemoryBlock plainBlock;
    plainHost.getStateInformation (plainBlock);
    // A host state without the MIDI settings resets them to the defaults: bend range 2 and no
    // learned controllers.
    second.setStateInformation (plainBlock.getData(), static_cast<int> (plainBlock.getSize()));
    EXPECT_EQ (second.shared.bendRange.load(), 2);
    EXPECT_FALSE (second.shared.controllerMap.anyLearned());

    // A preset without them keeps the player's.
    second.setFullState (*juce::parseXML (text));
    // A preset without the MIDI settings leaves the current ones alone, so the full state still
    // matches the earlier text.
    second.setFullState (*juce::parseXML (plain));
    EXPECT_EQ (second.shared.bendRange.load(), 12);
    EXPECT_EQ (second.shared.controllerMap.controllerOf (indexOf ("vcf_res")), 20);
    EXPECT_EQ (second.getFullState()->toString(), text);
}

TEST (MidiSettingsState, BadValuesAreSkipped)
{
    QuorvexProcessor p;
    // Each entry that fails is skipped: an unknown parameter, 123 as a channel mode controller, -5
    // and 1000 as outside 0 to 127, and a bend range of 4, which is not among the menu's ranges.
    // Only porta's controller 9 is accepted.
    const auto xml = juce::parseXML (
        "<PARAMS bend_range=\"4\"><MIDI_LEARN><CC param=\"nope\" cc=\"20\"/><CC param=\"vcf_res\" cc=\"123\"/>"
        "<CC param=\"env_d\" cc=\"-5\"/><CC param=\"env_r\" cc=\"1000\"/><CC param=\"porta\" "
        "cc=\"9\"/></MIDI_LEARN></PARAMS>");
    p.setFullState (*xml);
    EXPECT_EQ (p.shared.bendRange.load(), 2);
    EXPECT_EQ (p.shared.controllerMap.learnedFor (indexOf ("vcf_res")), quorvex::ControllerMap::kDefault);
    EXPECT_EQ (p.shared.controllerMap.learnedFor (indexOf ("env_d")), quorvex::ControllerMap::kDefault);
    EXPECT_EQ (p.shared.controllerMap.learnedFor (indexOf ("env_r")), quorvex::ControllerMap::kDefault);
    EXPECT_EQ (p.shared.controllerMap.controllerOf (indexOf ("porta")), 9);
}

// All notes off is exactly the note-offs of every held key at its sample.
TEST (Panic, AllNotesOffIsEveryKeysNoteOff)
{
    struct Case
    {
        const char* name;
        bool poly, sequencer;
        std::vector<int> keys;
    };
    const Case cases[] = {
        { "mono, two keys held", false, false, { 45, 52 } },
        { "poly chord", true, false, { 45, 49, 52 } },
        { "held key transposing a running pattern", false, true, { 50 } },
    };
    for (const auto& c : cases)
    {
        // Renders the same held keys twice, once released by their own note-offs at sample 200 and
        // once by controller 123 at that sample. The two outputs must be identical.
        const auto play = [&c] (bool panic) {
            TestHost host;
            darkBass (host);
            host.set ("poly", c.poly ? 1.0f : 0.0f);
            host.set ("seq_on", c.sequencer ? 1.0f : 0.0f);
            // The transport plays only in the sequencer case, where the held key transposes the
            // running pattern.
            host.playing = c.sequencer;
            juce::MidiBuffer keys, release;
            for (const int k : c.keys)
            {
                keys.addEvent (juce::MidiMessage::noteOn (1, k, static_cast<juce::uint8> (100)), 0);
                release.addEvent (juce::MidiMessage::noteOff (1, k), 200);
            }
            host.render (512, keys);
            std::vector<float> out = renderChannel (host, 24000, panic ? cc (123, 0, 200) : release);
            return out;
        };
        EXPECT_EQ (play (true), play (false)) << c.name;
    }
}

TEST (Panic, AllSoundOffSilencesVoicesAndEffectTailsAtOnce)
{
    TestHost host;
    darkBass (host);
    host.set ("fx_on", 1.0f);
    host.set ("del_mix", 8.0f);
    host.set ("del_fb", 8.0f);
    host.set ("rev_mix", 8.0f);
    host.set ("poly", 1.0f);
    host.render (512, merged ({ TestHost::noteOn (45, 100), TestHost::noteOn (52, 100) }));
    renderChannel (host, 24000);
    // Controller 120 is All Sound Off, sent at sample 100. Channel 0 must still sound before it,
    // and channel 1 must be exactly zero from it onward, tails included.
    host.render (512, cc (120, 0, 100));
    float before = 0.0f, after = 0.0f;
    for (int i = 0; i < 100; ++i)
        before = std::max (before, std::abs (host.buffer.getSample (0, i)));
    for (int i = 100; i < 512; ++i)
        after = std::max (after, std::abs (host.buffer.getSample (1, i)));
    EXPECT_GT (before, 0.01f);
    EXPECT_EQ (after, 0.0f);
    renderChannel (host, 48000);
    EXPECT_EQ (host.buffer.getMagnitude (0, 512), 0.0f);
    // No voice is left reporting a note.
    for (int v = 0; v < quorvex::kNumVoices; ++v)
        EXPECT_EQ (host.publishedNote (v), -1);

    // The next note plays as ever.
    host.render (512, TestHost::noteOn (45, 100));
    renderChannel (host, 4800);
    EXPECT_GT (host.buffer.getMagnitude (0, 512), 0.01f);
}

TEST_F (EditorFixture, RightClickOnAControlLearnsAndForgetsItsController)
{
    // `controlAt` hit-tests in the editor's 800 x 540 space. An empty spot such as (10, 10) gives
    // param -1.
    const auto control = editor->controlAt (434, 200); // the FREQ fader
    ASSERT_EQ (control.param, indexOf ("vcf_freq"));
    EXPECT_EQ (control.label, "FREQ");
    EXPECT_EQ (editor->controlAt (561, 340).label, "FX ON"); // a switch
    EXPECT_EQ (editor->controlAt (608, 351).label, "SATCH"); // a knob
    EXPECT_EQ (editor->controlAt (10, 10).param, -1);

    juce::StringArray texts;
    const auto menu = editor->buildContextMenu (control);
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        texts.add (it.getItem().text);
    // The first item shows the control's label and its current controller. An empty text is a
    // separator.
    EXPECT_EQ (texts,
               juce::StringArray ({ "FREQ  (CC 74)", "Learn MIDI CC", "Forget MIDI CC", "", "UI SIZE", "50%", "100%",
                                    "150%", "200%", "", "Pitch bend range", "1 semitone", "2 semitones", "3 semitones",
                                    "5 semitones", "7 semitones", "12 semitones", "24 semitones", "Reset MIDI map" }));

    // Menu results: 1001 learns, 1002 forgets and 1003 resets the map. 2012 selects the
    // 12-semitone bend range.
    editor->handleContextMenuResult (1001, control); // Learn MIDI CC
    host.render (16, cc (16, 90));
    host.processor.serviceMessageThread();
    // The status text follows the learned controller only after the message thread has run and the
    // editor's timer has ticked.
    tick();
    EXPECT_EQ (editor->getStatusText(), "CC 16 = FREQ");
    EXPECT_EQ (host.processor.shared.controllerMap.controllerOf (control.param), 16);

    editor->handleContextMenuResult (1002, control); // Forget MIDI CC
    EXPECT_EQ (host.processor.shared.controllerMap.controllerOf (control.param), -1);
    editor->handleContextMenuResult (2012, control); // a bend range
    EXPECT_EQ (host.processor.shared.bendRange.load(), 12);
    editor->handleContextMenuResult (1003, control); // Reset MIDI map
    // After the reset, the cutoff is back on its default controller, 74.
    EXPECT_EQ (host.processor.shared.controllerMap.controllerOf (control.param), 74);
    EXPECT_EQ (editor->getStatusText(), "MIDI MAP  RESET");
}
