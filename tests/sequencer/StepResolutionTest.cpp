/*
 * Tests how makeStepControls turns a ParamSnapshot into bank, level, key and thresholds, and how
 * resolveStep reads one step of a SeqBanks into gate, accent, slide and note. Plain banks take
 * their gate and their accent and slide candidates from the level row, filtered by the thresholds;
 * template banks use their own rows as they are. Ties into the next step and transposition by a
 * held key are covered too.
 */
#include <gtest/gtest.h>

#include <limits>

#include "StepResolution.h"

using quorvex::makeStepControls;
using quorvex::ParamSnapshot;
using quorvex::resolveStep;
using quorvex::SeqBanks;
using quorvex::StepControls;

namespace
{
// Sets only the six sequencer fields; the rest of the snapshot keeps its defaults.
ParamSnapshot params (float mode, float notes, float accent, float slide, float key, float minor)
{
    ParamSnapshot p;
    p.seq_mode = mode;
    p.seq_notes = notes;
    p.seq_accent = accent;
    p.seq_slide = slide;
    p.seq_key = key;
    p.seq_minor = minor;
    return p;
}

// A store where bank `bank` is a plain (non-template) bank and level `level`
// has every step a note and every step a candidate for accent and slide.
SeqBanks allCandidates (int bank, int level)
{
    // Only this bank's template flag and this level's three rows are set; every other bank and
    // level keeps whatever the constructor left.
    SeqBanks sb (1u);
    sb.isTemplate[bank] = false;
    for (int s = 0; s < 16; ++s)
    {
        sb.lvlGate[level][s] = 1;
        sb.lvlAccent[level][s] = 1;
        sb.lvlSlide[level][s] = 1;
    }
    return sb;
}
} // namespace

TEST (StepResolution, ModeSelectsBankThroughThePermutation)
{
    // expected[mode - 1] is the bank each mode reads: mode 1 reads bank 2 and mode 16 reads bank
    // 15.
    const int expected[16] = { 2, 0, 5, 3, 1, 8, 6, 4, 11, 9, 7, 14, 12, 10, 13, 15 };
    for (int mode = 1; mode <= 16; ++mode)
        EXPECT_EQ (makeStepControls (params (static_cast<float> (mode), 1, 0, 0, 0, 0)).bank, expected[mode - 1]);
    // Truncation toward zero, and odd values clamped into range.
    EXPECT_EQ (makeStepControls (params (16.9f, 1, 0, 0, 0, 0)).bank, 15);
    // Modes below range and NaN land on mode 1's bank and modes above range on mode 16's, never
    // outside 0..15.
    EXPECT_EQ (makeStepControls (params (0.0f, 1, 0, 0, 0, 0)).bank, 2);
    EXPECT_EQ (makeStepControls (params (40.0f, 1, 0, 0, 0, 0)).bank, 15);
    EXPECT_EQ (makeStepControls (params (std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, 0, 0)).bank, 2);
    // Level is seq_notes less one, clamped to 0..15.
    EXPECT_EQ (makeStepControls (params (1, 0.0f, 0, 0, 0, 0)).level, 0);
    EXPECT_EQ (makeStepControls (params (1, 16.0f, 0, 0, 0, 0)).level, 15);
    EXPECT_EQ (makeStepControls (params (1, 99.0f, 0, 0, 0, 0)).level, 15);
    EXPECT_EQ (makeStepControls (params (1, 1, 0, 0, 11.7f, 0)).key, 11);
}

TEST (StepResolution, Mode16PlaysOnlyRootsAfterGenerate)
{
    SeqBanks sb (77u);
    for (int run = 0; run < 20; ++run)
    {
        // Twenty generations in a row must each leave the mode 16 bank playing only the root, 36 +
        // key, on every step, in either scale.
        sb.generate (0.0f);
        for (int key = 0; key < 12; ++key)
            for (float minor : { 0.0f, 1.0f })
            {
                const auto c = makeStepControls (params (16, 10, 50, 30, static_cast<float> (key), minor));
                for (int s = 0; s < 16; ++s)
                    ASSERT_EQ (resolveStep (sb, c, s).note, 36 + key) << "key " << key << " step " << s;
            }
    }
}

TEST (StepResolution, AccentThresholdMasksSteps)
{
    // Mode 1 (bank 2) with seq_notes 5 reads level row 4, where every step is an accent candidate,
    // so only the accent numbers decide.
    const SeqBanks sb = allCandidates (2, 4);
    struct Case
    {
        float threshold;
        uint32_t mask; // bit s = step s accented
    };
    const Case cases[] = {
        { 0.0f, 0x0000u },   { 50.0f, 0x80ffu }, // steps 0-7 and 15
        { 100.0f, 0xffffu }, { 1.0f, 0x0001u },  // only step 0 (number 0)
        { 6.0f, 0x8001u },                       // steps 0 and 15 (number 5)
        { 49.9f, 0x807fu },                      // truncates to 49: step 7 (49) drops out
    };
    // A step is accented when its number is below the truncated threshold: 6 admits numbers 0 and
    // 5, while 49.9 becomes 49 and step 7's own 49 is not below it.
    for (const auto& c : cases)
    {
        const auto ctl = makeStepControls (params (1, 5, c.threshold, 0, 0, 1));
        uint32_t got = 0;
        for (int s = 0; s < 16; ++s)
            got |= resolveStep (sb, ctl, s).accent ? (1u << s) : 0u;
        EXPECT_EQ (got, c.mask) << "seq_accent " << c.threshold;
    }
}

TEST (StepResolution, SlideThresholdMasksSteps)
{
    const SeqBanks sb = allCandidates (2, 4);
    struct Case
    {
        float threshold;
        uint32_t mask;
    };
    // Slide numbers of steps 0-15: 0 13 26 39 52 65 78 91 4 17 30 43 56 69 82 95.
    const Case cases[] = {
        { 0.0f, 0x0000u },
        { 30.0f, 0x0307u }, // 0, 13, 26, 4, 17
        { 50.0f, 0x0f0fu }, // + 39, 30, 43
        { 100.0f, 0xffffu },
    };
    // With 30, the numbers below 30 are 0, 13 and 26 (steps 0-2) and 4 and 17 (steps 8 and 9):
    // bits 0-2 and 8-9 give 0x0307.
    for (const auto& c : cases)
    {
        const auto ctl = makeStepControls (params (1, 5, 0, c.threshold, 0, 1));
        uint32_t got = 0;
        for (int s = 0; s < 16; ++s)
            got |= resolveStep (sb, ctl, s).slide ? (1u << s) : 0u;
        EXPECT_EQ (got, c.mask) << "seq_slide " << c.threshold;
    }
}

TEST (StepResolution, LevelRowsGiveGateAndCandidates)
{
    SeqBanks sb = allCandidates (2, 4);
    // Each edit to row 4 shows in exactly one result: gate values pass through as stored, 2
    // included, and cleared candidates stay off even at threshold 100.
    sb.lvlGate[4][3] = 0;
    sb.lvlGate[4][5] = 2;
    sb.lvlAccent[4][1] = 0;
    sb.lvlSlide[4][2] = 0;
    const auto ctl = makeStepControls (params (1, 5, 100, 100, 0, 1));
    EXPECT_EQ (resolveStep (sb, ctl, 3).gate, 0);
    EXPECT_EQ (resolveStep (sb, ctl, 5).gate, 2);
    EXPECT_FALSE (resolveStep (sb, ctl, 1).accent);
    EXPECT_FALSE (resolveStep (sb, ctl, 2).slide);
    // Another level reads another row.
    const auto other = makeStepControls (params (1, 6, 100, 100, 0, 1));
    // seq_notes 6 reads row 5, which the helper never set, so the expected gate is read back from
    // the store.
    EXPECT_EQ (resolveStep (sb, other, 5).gate, sb.lvlGate[5][5]);
}

TEST (StepResolution, TemplateBankIgnoresDensityAndThresholds)
{
    SeqBanks sb (1u);
    const int bank = 0; // mode 2
    sb.isTemplate[bank] = true;
    for (int s = 0; s < 16; ++s)
    {
        sb.tplGate[bank][s] = s % 3;
        sb.tplAccent[bank][s] = s % 2;
        sb.tplSlide[bank][s] = (s % 4 == 0) ? 1 : 0;
        sb.lvlGate[0][s] = 0; // the levels would say rest everywhere
    }
    // Both density extremes and both threshold extremes must give the template's own gate, accent
    // and slide, though level row 0 rests everywhere.
    for (float notes : { 1.0f, 16.0f })
        for (float thr : { 0.0f, 100.0f })
        {
            const auto ctl = makeStepControls (params (2, notes, thr, thr, 0, 1));
            for (int s = 0; s < 16; ++s)
            {
                const auto r = resolveStep (sb, ctl, s);
                EXPECT_EQ (r.gate, s % 3);
                EXPECT_EQ (r.accent, s % 2 == 1);
                EXPECT_EQ (r.slide, s % 4 == 0);
            }
        }
}

TEST (StepResolution, NoteFromPitchOctaveKeyAndScale)
{
    SeqBanks sb (1u);
    const int bank = 5; // mode 3
    struct Case
    {
        int pitch, octave, key;
        float minor;
        int note;
    };
    // Each expected note is 36 plus the key plus 12 per octave plus the scale's offset for the
    // pitch class; e.g. pitch 10 in octave 1, key 2, minor gives 61.
    const Case cases[] = {
        { 0, 0, 0, 1, 36 },
        { 4, 0, 0, 1, 39 },
        { 4, 0, 0, 0, 40 },
        { 3, 0, 0, 0, 38 },
        { 3, 0, 0, 1, 39 },
        { 1, 0, 0, 0, 36 },
        { 10, 1, 2, 1, 61 },
        { 9, -1, 0, 0, 32 },
        { 6, 2, 11, 1, 76 },
        { 11, 0, 4, 0, 51 },
        // Loaded images may hold pitches outside 0..11: floored into a class.
        { -1, 0, 0, 1, 47 },
        { -8, 0, 0, 0, 40 },
        { 13, 0, 0, 1, 36 },
        { -128, 0, 0, 1, 36 + 3 },
        { 0, -128, 0, 1, 36 - 1536 },
    };
    // Pitch -128 floors to class 4 (-128 + 132), which gives 39 in minor, like pitch 4 itself;
    // octave -128 shifts by 12 * -128 = -1536, unclamped.
    for (const auto& c : cases)
    {
        sb.pitch[bank][7] = c.pitch;
        sb.octave[bank][7] = c.octave;
        const auto ctl = makeStepControls (params (3, 1, 0, 0, static_cast<float> (c.key), c.minor));
        EXPECT_EQ (resolveStep (sb, ctl, 7).note, c.note)
            << "pitch " << c.pitch << " octave " << c.octave << " key " << c.key << " minor " << c.minor;
    }
}

TEST (StepResolution, StepIndexWrapsIntoTheRow)
{
    SeqBanks sb (1u);
    sb.pitch[2][15] = 7;
    sb.pitch[2][1] = 5;
    const auto ctl = makeStepControls (params (1, 1, 0, 0, 0, 0));
    // Step -1 reads column 15 and step 17 reads column 1: step indices wrap modulo 16.
    EXPECT_EQ (resolveStep (sb, ctl, -1).note, 36 + 7);
    EXPECT_EQ (resolveStep (sb, ctl, 17).note, 36 + 5);
}

TEST (StepResolution, TieLooksAtTheNextStepWithinTheLength)
{
    // Row 0 keeps every gate on except step 4, and only steps 0 and 4 are slide candidates;
    // threshold 100 lets both through.
    SeqBanks sb = allCandidates (2, 0);
    for (int s = 0; s < 16; ++s)
        sb.lvlSlide[0][s] = 0;
    sb.lvlSlide[0][0] = 1; // step 0: slide number 0, passes any threshold above 0
    sb.lvlSlide[0][4] = 1;
    sb.lvlGate[0][4] = 0; // a sliding rest does not tie
    const auto ctl = makeStepControls (params (1, 1, 0, 100, 0, 0));
    // A step ties when the step after it, modulo the length, is a sounding slide; step 15 itself
    // is no slide candidate.
    EXPECT_TRUE (quorvex::tiesIntoNext (sb, ctl, 15, 16)); // wraps to step 0
    EXPECT_TRUE (quorvex::tiesIntoNext (sb, ctl, 3, 4));   // length 4: step 3 -> 0
    EXPECT_FALSE (quorvex::tiesIntoNext (sb, ctl, 3, 16)); // step 4 rests
    EXPECT_FALSE (quorvex::tiesIntoNext (sb, ctl, 5, 16));
    EXPECT_TRUE (quorvex::tiesIntoNext (sb, ctl, 0, 1)); // length 1 ties to itself
    EXPECT_TRUE (quorvex::tiesIntoNext (sb, ctl, 0, 0)); // length read as at least 1
    const auto noSlides = makeStepControls (params (1, 1, 0, 0, 0, 0));
    // Threshold 0 admits no slide, so nothing ties.
    EXPECT_FALSE (quorvex::tiesIntoNext (sb, noSlides, 15, 16));
}

TEST (StepResolution, HeldKeyTransposition)
{
    struct Case
    {
        int note, held, key, expected;
    };
    // The shift is the held key's pitch class minus the key: 71 is class 11, and less key 9 gives
    // +2; a negative held key leaves the note unchanged.
    const Case cases[] = {
        { 36, 64, 0, 40 },  // E held in C: +4
        { 40, 60, 4, 36 },  // C held in E: -4
        { 36, 28, 0, 40 },  // the held key's octave does not matter
        { 43, 100, 0, 47 }, // 100 = E
        { 36, -1, 0, 36 },  // nothing held
        { 36, 0, 0, 36 },   // note 0 is a held C
        { 50, 71, 9, 52 },  // B held in A: +2
    };
    for (const auto& c : cases)
        EXPECT_EQ (quorvex::transposeForHeldKey (c.note, c.held, c.key), c.expected)
            << c.note << " " << c.held << " " << c.key;
}
