// The pattern written as a Standard MIDI File and read back with the
// framework, as another application would.

#include "PatternImages.h"
#include "TestHost.h"

#include "sequencer/PatternExport.h"

namespace
{
// One note-on or note-off as read back from the file. tick is the event time in file ticks, at 960
// per quarter note as roundTrip checks.
struct NoteEvent
{
    bool on;
    int note;
    int velocity;
    int tick;
};

// Builds the only sequencer settings the export tests vary: length in steps, division as a choice
// index (3 is "1/16"), and gate in percent (layout range 10..200). Notes, accent and slide density
// are set to their maximums. Every other field keeps the snapshot's layout default.
quorvex::ParamSnapshot exportParams (float length, float div, float gate)
{
    quorvex::ParamSnapshot p;
    p.seq_length = length;
    p.seq_div = div;
    p.seq_gate = gate;
    p.seq_mode = 1.0f; // bank 2
    p.seq_notes = 16.0f;
    p.seq_key = 0.0f;
    p.seq_minor = 1.0f;
    p.seq_accent = 100.0f;
    p.seq_slide = 100.0f;
    return p;
}

// An empty published-steps array, so buildPatternSequence takes its notes from the banks. The
// velocity test calls this the store source.
const quorvex::PublishedSteps kNothingPlayed {};

// Writes the track, reads the file back and lists its note events.
std::vector<NoteEvent> roundTrip (const juce::MidiMessageSequence& track)
{
    // The temporary file gets a unique name ending in .mid and is removed when temp goes out of
    // scope at the return.
    const juce::TemporaryFile temp (".mid");
    EXPECT_TRUE (quorvex::writePatternMidiFile (track, temp.getFile()));
    juce::FileInputStream in (temp.getFile());
    juce::MidiFile file;
    int format = 0;
    // The true argument asks the reader to create matching note-offs. The format out-value lets
    // the test require a type-1 file holding exactly one track at 960 ticks per quarter note.
    EXPECT_TRUE (file.readFrom (in, true, &format));
    EXPECT_EQ (format, 1);
    EXPECT_EQ (file.getNumTracks(), 1);
    EXPECT_EQ (file.getTimeFormat(), 960);

    std::vector<NoteEvent> events;
    // Timestamps stay in ticks because they are never converted to seconds. They are rounded to
    // whole ticks so the tests can compare them exactly.
    for (const auto* e : *file.getTrack (0))
        if (e->message.isNoteOnOrOff())
            events.push_back ({ e->message.isNoteOn(), e->message.getNoteNumber(), e->message.getVelocity(),
                                juce::roundToInt (e->message.getTimeStamp()) });
    return events;
}

// Tick length of each note, pairing every note-on with the next note-off of
// its pitch.
std::vector<int> lengths (const std::vector<NoteEvent>& events)
{
    // Note-ons with no later note-off of the same pitch add nothing, so the result can be shorter
    // than the note-on count. Callers therefore assert its size before indexing.
    std::vector<int> out;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].on)
            for (size_t j = i + 1; j < events.size(); ++j)
                if (! events[j].on && events[j].note == events[i].note)
                {
                    out.push_back (events[j].tick - events[i].tick);
                    break;
                }
    return out;
}
} // namespace

// The argument is the pattern length in quarter notes. For example, 16 x 0.25 = 4 needs 1 pass, 12
// x 0.25 = 3 needs 4 passes (12 quarters, 3 bars), 7 x 0.5 = 3.5 needs 8 passes (28 quarters, 7
// bars) and 3 x 4 = 12 needs 1 pass. The 5/12 and 1/8 quarter patterns expect a single pass.
TEST (PatternExport, RepetitionsFillWholeBars)
{
    const struct
    {
        int steps;
        double stepQ;
        int expected;
    } cases[] = {
        { 16, 0.25, 1 }, { 12, 0.25, 4 }, { 7, 0.5, 8 },       { 5, 1.0 / 12.0, 1 },
        { 3, 4.0, 1 },   { 2, 0.5, 4 },   { 1, 1.0 / 8.0, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (quorvex::exportRepetitions (c.steps * c.stepQ), c.expected) << c.steps << " x " << c.stepQ;
}

// The test expects every note from allNotes(3) at pitch 36 + 3. At 960 ticks per quarter note, a
// sixteenth step is 240 ticks. A gate of 50% gives 120 ticks and 80% gives 192. A gate of 150%
// gives 235, still shorter than one step.
TEST (PatternExport, PlainSixteenthsAtTheirTicksWithGateLengths)
{
    const auto banks = patterns::allNotes (3);
    const struct
    {
        float gate;
        int ticks;
    } cases[] = { { 50.0f, 120 }, { 150.0f, 235 }, { 80.0f, 192 } };
    for (const auto& c : cases)
    {
        const auto events =
            roundTrip (quorvex::buildPatternSequence (exportParams (16, 3, c.gate), kNothingPlayed, banks));
        std::vector<int> onTicks;
        for (const auto& e : events)
            if (e.on)
            {
                onTicks.push_back (e.tick);
                EXPECT_EQ (e.note, 36 + 3);
                // 92 is the velocity of a step without accent; the velocity test expects 118 for
                // an accented one.
                EXPECT_EQ (e.velocity, 92);
            }
        ASSERT_EQ (onTicks.size(), 16u);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (onTicks[static_cast<size_t> (i)], 240 * i);
        const auto l = lengths (events);
        ASSERT_EQ (l.size(), 16u);
        for (size_t i = 0; i < 15; ++i)
            EXPECT_EQ (l[i], c.ticks) << "gate " << c.gate;
        // Nothing ends later than 0.01 quarter note before the loop's end.
        EXPECT_EQ (l[15], std::min (c.ticks, 3830 - 3600)) << "gate " << c.gate;
    }
}

TEST (PatternExport, TiesLastOneAndAHalfStepsAndStopAtTheLoopEnd)
{
    auto banks = patterns::allNotes();
    for (int s = 0; s < 16; ++s)
        banks.pitch[2][s] = s % 2 == 0 ? 0 : 7; // alternate pitches: no same-pitch split
    // The slide flag sits on the step being tied into, as these index pairs show.
    banks.lvlSlide[15][5] = 1;                  // step 4 ties into step 5
    banks.lvlSlide[15][0] = 1;                  // step 15 ties into step 0 of the next pass
    const auto events = roundTrip (quorvex::buildPatternSequence (exportParams (16, 3, 50), kNothingPlayed, banks));
    const auto l = lengths (events);
    ASSERT_EQ (l.size(), 16u);
    EXPECT_EQ (l[4], 245) << "1.02 steps";
    EXPECT_EQ (l[15], 3840 - 10 - 3600) << "ends 0.01 quarter note before the loop's end";
    // Step 3 has no tie and keeps the plain 50% gate of 120 ticks, which shows the tie only
    // lengthens the step before the flagged one.
    EXPECT_EQ (l[3], 120);
}

TEST (PatternExport, TiedRepeatOfOnePitchIsSplit)
{
    auto banks = patterns::allNotes();
    // Step 0 at pitch 36 would run to 245 and overlap step 1 at the same pitch. The expected
    // events show a note-off added at 240 before the second note-on, and the first step's own off
    // still follows at 245.
    banks.lvlSlide[15][1] = 1; // step 0 ties into step 1, both the same pitch
    const auto events = roundTrip (quorvex::buildPatternSequence (exportParams (16, 3, 50), kNothingPlayed, banks));
    ASSERT_GE (events.size(), 6u);
    EXPECT_TRUE (events[0].on && events[0].tick == 0);
    EXPECT_TRUE (! events[1].on && events[1].tick == 240) << "note-off inserted at the second note-on";
    EXPECT_TRUE (events[2].on && events[2].tick == 240);
    EXPECT_TRUE (! events[3].on && events[3].tick == 245) << "the first step's own note-off";
    EXPECT_TRUE (! events[4].on && events[4].tick == 240 + 120) << "the second step's own note-off";
}

TEST (PatternExport, VelocityFollowsTheStepsOwnAccentInBothSources)
{
    auto banks = patterns::allNotes();
    banks.lvlAccent[15][0] = 1;
    // Two sixteenth steps make half a quarter note, so 8 passes fill a bar. With note-on and
    // note-off alternating, events 0 and 2 are the two steps' note-ons.
    auto fromStore = roundTrip (quorvex::buildPatternSequence (exportParams (2, 3, 50), kNothingPlayed, banks));
    ASSERT_EQ (fromStore.size(), 32u); // eight passes of two steps fill a bar
    EXPECT_EQ (fromStore[0].velocity, 118);
    EXPECT_EQ (fromStore[2].velocity, 92);

    quorvex::PublishedSteps played {};
    // The played steps carry their own accent. The test expects step 1 to get 118 and step 0 to
    // get 92, even though the bank accents step 0.
    played[0] = { 50, 0, 0, 1 };
    played[1] = { 52, 1, 0, 2 };
    const auto fromPlayed = roundTrip (quorvex::buildPatternSequence (exportParams (2, 3, 50), played, banks));
    EXPECT_EQ (fromPlayed[0].note, 50);
    EXPECT_EQ (fromPlayed[0].velocity, 92);
    EXPECT_EQ (fromPlayed[2].note, 52);
    EXPECT_EQ (fromPlayed[2].velocity, 118);
}

TEST (PatternExport, TwelveStepsGiveFourPassesAndEmptyPatternGivesEmptyTrack)
{
    const auto events =
        roundTrip (quorvex::buildPatternSequence (exportParams (12, 3, 50), kNothingPlayed, patterns::allNotes()));
    // 12 sixteenths last 3 quarter notes, so 4 passes are needed. That gives 48 notes of two
    // events each.
    EXPECT_EQ (events.size(), 2u * 48u);

    quorvex::SeqBanks silent (1u);
    // A track with no notes must still write and read back as a valid file, just one without note
    // events.
    EXPECT_TRUE (roundTrip (quorvex::buildPatternSequence (exportParams (16, 3, 50), kNothingPlayed, silent)).empty());
}

TEST (PatternExport, UnwritableFileIsReportedAndLeavesNoFile)
{
    const auto track = quorvex::buildPatternSequence (exportParams (16, 3, 50), kNothingPlayed, patterns::allNotes());
    // The parent folder does not exist, so the write must report failure.
    EXPECT_FALSE (quorvex::writePatternMidiFile (track, juce::File ("/nonexistent/dir/pattern.mid")));

    const juce::TemporaryFile dir;
    ASSERT_TRUE (dir.getFile().createDirectory());
    const auto target = dir.getFile().getChildFile ("pattern.mid");
    // A folder that is not empty stands where the file should go.
    ASSERT_TRUE (target.getChildFile ("keep.txt").create());
    // A non-empty folder occupies the target path, so the write must fail rather than replace it.
    EXPECT_FALSE (quorvex::writePatternMidiFile (track, target));
    // The temporary folder is removed by hand because it now holds a subfolder and a file.
    dir.getFile().deleteRecursively();
}

TEST (PatternExport, ProcessorExportsWhatItPlayedAfterPlaying)
{
    TestHost host (48000.0, 2, 8192);
    const auto image = patterns::imageOf (patterns::allNotes (5));
    // The pattern image replaces the processor's stored banks, so the export before playing
    // reflects allNotes(5), that is, pitch 36 + 5.
    host.processor.replacePatterns (image.data(), image.size());
    host.set ("seq_on", 1.0f);
    host.set ("seq_notes", 16.0f);
    host.set ("seq_length", 16.0f);
    host.set ("seq_div", 3.0f);

    // Nothing played yet: computed from the store.
    auto events = roundTrip (host.processor.buildPatternExport());
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events[0].note, 36 + 5);

    // Played with E held in C: the export repeats the transposed notes.
    host.playing = true;
    // Note 64 is E, four semitones above the key of C (seq_key 0), so the sequencer plays the
    // pattern transposed up by 4.
    host.render (8, TestHost::noteOn (64, 100));
    host.render (4000);
    // After playing, the export follows what was played rather than the store, so it expects 36 +
    // 5 + 4.
    events = roundTrip (host.processor.buildPatternExport());
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events[0].note, 36 + 5 + 4);
}
