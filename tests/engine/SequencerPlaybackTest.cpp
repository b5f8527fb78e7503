// The sequencer playing voice 0 against a simulated host transport.

#include "PatternImages.h"
#include "TestHost.h"

namespace
{
// A playing host at 120 BPM and 48 kHz ("1/16": a step every 6000 samples)
// with the given pattern store and the sequencer on.
struct SequencerHost : TestHost
{
    // Both rates give the step length: at 120 BPM a quarter note lasts 0.5 s, which is 24000
    // samples at 48 kHz, so a sixteenth is 6000 samples. The pattern image is loaded before the
    // sequencer parameters are set.
    explicit SequencerHost (const quorvex::SeqBanks& banks, double startPpq = 0.0) : TestHost (48000.0, 2, 8192)
    {
        const auto image = patterns::imageOf (banks);
        processor.replacePatterns (image.data(), image.size());
        set ("seq_on", 1.0f);
        set ("seq_div", 3.0f);
        // A gate of 80 keeps each note for 80 % of 6000, which is 4800 samples.
        set ("seq_gate", 80.0f);
        set ("seq_key", 0.0f);
        set ("seq_length", 16.0f);
        set ("seq_notes", 16.0f);
        set ("grit", 0.0f);
        // The step position comes from playing and ppq; a negative startPpq starts the transport
        // before bar zero.
        playing = true;
        ppq = startPpq;
    }

    // Renders n samples in blocks of at most 512.
    void play (int n)
    {
        while (n > 0)
        {
            // For example, play (4799) renders nine blocks of 512 and a last block of 191.
            const int block = std::min (n, 512);
            render (block);
            n -= block;
        }
    }
};
} // namespace

// With gate 80 the note sounds on samples 0 to 4798 and is off from sample 4799. Step 1 begins on
// sample 6000.
TEST (SequencerPlayback, StepsEvery6000SamplesAndGateReleasesAfter4799)
{
    // The expected note 36 + 7 shows that allNotes (7) fills the pattern with the note 7 above 36.
    SequencerHost host (patterns::allNotes (7));
    host.play (4799);
    EXPECT_TRUE (host.voice (0).active());
    EXPECT_EQ (host.publishedNote (0), 36 + 7);
    // This is the 4800th sample, index 4799, where the voice goes quiet.
    host.play (1);
    EXPECT_FALSE (host.voice (0).active()) << "released on sample 4799 after the note's first sample";
    // 4800 + 1200 makes 6000 samples rendered, so the next single sample is the first of step 1.
    host.play (1200);
    EXPECT_FALSE (host.voice (0).active());
    host.play (1);
    EXPECT_TRUE (host.voice (0).active()) << "step 1 starts at sample 6000";
    EXPECT_EQ (host.voice (0).age(), 2);

    // Steps 0 and 1 have played and hold note 43. Step 2 has not played yet and still reads -1.
    const auto records = host.processor.readStepRecords();
    EXPECT_EQ (records[0].note, 43);
    EXPECT_EQ (records[1].note, 43);
    EXPECT_EQ (records[1].gate, 1);
    EXPECT_EQ (records[2].note, -1);
}

TEST (SequencerPlayback, LongGatesHoldAndSelfTieOfLengthOne)
{
    {
        SequencerHost host (patterns::allNotes());
        // 150 is above the 98 % limit, so the note holds through all 5999 samples.
        host.set ("seq_gate", 150.0f);
        host.play (5999);
        EXPECT_TRUE (host.voice (0).active()) << "gates above 98 % hold until the next step";
    }
    {
        auto banks = patterns::allNotes();
        // A slide flag on row 15, column 0, together with a pattern length of 1 and slide 100,
        // makes step 0 tie into its own repeat.
        banks.lvlSlide[15][0] = 1;
        SequencerHost host (banks);
        host.set ("seq_length", 1.0f);
        host.set ("seq_slide", 100.0f);
        // 30000 samples is five steps of 6000. The voice is still active and age() reads 5.
        host.play (30000);
        EXPECT_TRUE (host.voice (0).active()) << "step 0 ties into itself";
        EXPECT_EQ (host.voice (0).age(), 5);
    }
}

TEST (SequencerPlayback, Mode16PlaysRootsAfterGenerate)
{
    SequencerHost host (patterns::allNotes (5));
    host.set ("seq_mode", 16.0f);
    host.set ("seq_key", 3.0f);
    host.set ("seq_gate", 150.0f);
    // Sets the shared request flag directly, not through the generate parameter, so the new
    // patterns are built on the next block.
    host.processor.shared.generateRequest = true;
    for (int step = 0; step < 16; ++step)
    {
        host.play (6000);
        const int note = host.publishedNote (0);
        // In mode 16 with key 3, each step is either a rest or the root 36 + 3 = 39.
        EXPECT_TRUE (note == -1 || note == 36 + 3) << step << ": " << note;
    }
}

TEST (SequencerPlayback, HeldKeyTransposesByPitchClass)
{
    // The held key shifts the pattern by the distance in pitch classes from seq_key. For example,
    // 64 mod 12 = 4 in key C moves the note up four, and 88 mod 12 = 4 gives the same shift.
    const struct
    {
        int key;
        int held;
        int expected;
    } cases[] = {
        { 0, 64, 36 + 4 },     // E held in C: up four
        { 4, 60, 36 + 4 - 4 }, // C held in E: down four
        { 0, 88, 36 + 4 },     // the held key's octave is ignored
    };
    for (const auto& c : cases)
    {
        SequencerHost host (patterns::allNotes());
        host.set ("seq_key", static_cast<float> (c.key));
        // These first 8 samples start step 0, so the note on arrives while a sequenced note is
        // already sounding.
        host.play (8);
        host.render (8, TestHost::noteOn (c.held, 100));
        EXPECT_EQ (host.voice (0).note(), 36 + c.key) << "the key press itself plays no note";
        // The shift appears only when the next step starts, one step of 6000 samples later.
        host.play (6000);
        EXPECT_EQ (host.voice (0).note(), c.expected);
    }

    // Releasing an older key while a newer one is held changes nothing.
    SequencerHost host (patterns::allNotes());
    // The most recently pressed key decides the shift. 65 has pitch class 5, giving 41. Once it is
    // released and no key is held, the pattern plays untransposed at 36.
    host.render (8, TestHost::noteOn (62, 100));
    host.render (8, TestHost::noteOn (65, 100));
    host.render (8, TestHost::noteOff (62));
    host.play (6000);
    EXPECT_EQ (host.voice (0).note(), 36 + 5);
    host.render (8, TestHost::noteOff (65));
    host.play (6000);
    EXPECT_EQ (host.voice (0).note(), 36);
}

TEST (SequencerPlayback, StoppingReleasesAllVoicesAndKeepsRecords)
{
    SequencerHost host (patterns::allNotes (2));
    host.set ("seq_gate", 150.0f);
    host.play (3000);
    ASSERT_TRUE (host.voice (0).active());
    // Stopping the transport must release the voice within one 64-sample block, and the step
    // records must stay.
    host.playing = false;
    host.render (64);
    EXPECT_FALSE (host.voice (0).active());
    EXPECT_EQ (host.processor.readStepRecords()[0].note, 38);
}

TEST (SequencerPlayback, GenerateOnRisingEdgeOnlyAndClearsRecords)
{
    SequencerHost host (patterns::allNotes (2));
    host.play (100);
    const auto before = host.processor.readPatterns();
    host.set ("generate", 1.0f);
    host.render (16);
    const auto first = host.processor.readPatterns();
    EXPECT_NE (before, first);
    EXPECT_EQ (host.processor.readStepRecords()[0].note, -1);
    host.render (16);
    EXPECT_EQ (first, host.processor.readPatterns()) << "holding generate at 1 does not regenerate";
    host.set ("generate", 0.0f);
    host.render (16);
    host.set ("generate", 1.0f);
    host.render (16);
    EXPECT_NE (first, host.processor.readPatterns());
}

TEST (SequencerPlayback, PreRollPositionsPlayStepsInRange)
{
    // Starts 1.3 quarters before zero. Forty calls of 1500 samples make 60000 samples, which is
    // ten sixteenths. Steps at negative positions must still map into the 5-step pattern, so every
    // record is 36 or a rest.
    SequencerHost host (patterns::allNotes(), -1.3);
    host.set ("seq_length", 5.0f);
    for (int i = 0; i < 40; ++i)
    {
        host.play (1500);
        for (const auto& r : host.processor.readStepRecords())
            EXPECT_TRUE (r.note == -1 || r.note == 36);
    }
    EXPECT_GT (host.voice (0).age(), 10);
}

TEST (SequencerPlayback, WithoutTransportTheSequencerStaysIdle)
{
    SequencerHost host (patterns::allNotes());
    // With a play head that reports nothing, the sequencer never starts a note, and incoming MIDI
    // plays the voice directly.
    host.playHead.report = quorvex::host::OfflinePlayHead::Report::none;
    host.play (20000);
    EXPECT_EQ (host.voice (0).age(), 0);
    // MIDI keys play normally then.
    host.render (8, TestHost::noteOn (50, 100));
    EXPECT_EQ (host.voice (0).note(), 50);
}
