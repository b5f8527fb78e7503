/*
 * Tests SeqBanks, a store of 16 banks of 16-step rows with a template flag per bank, its seeded
 * engine, generate, and its 2064-byte image. Reference and replay redraw generate's values in the
 * same order on a separate std::mt19937 with the same seed. Tests then compare the store with the
 * replay field by field and compare the two engines to confirm that the number of draws matches.
 * Other tests repeat generate many times to check invariants such as root steps, value ranges and
 * distinct shuffle classes. The remaining tests pin the image layout, signed loading, size checks
 * and the normalising of flag bytes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <set>

#include "AcidTemplates.h"
#include "SeqBanks.h"

using quorvex::SeqBanks;

namespace
{
using Row = std::array<int32_t, 16>;

// The generator's draws, replayed on an independent engine as plainly as
// possible; also reports which template each template bank drew.
struct Reference
{
    // pitch and octave hold values after roots are forced; the tpl rows are only filled for
    // template banks, and the lvl rows are indexed by level, not by bank.
    Row pitch[16], octave[16], tplGate[16], tplAccent[16], tplSlide[16];
    Row lvlGate[16], lvlAccent[16], lvlSlide[16];
    bool isTemplate[16] {};
    int templateIndex[16] {}; // -1 for shuffle banks
    Row prerootPitch[16];     // shuffle banks: pitches before the roots are forced
};

void replay (std::mt19937& e, Reference& r)
{
    // Every draw goes through u, so the order of e() calls follows generate exactly; one extra or
    // missing call would shift every later value.
    auto u = [&e] { return static_cast<uint32_t> (e()); };
    for (int b = 0; b < 16; ++b)
    {
        // Each bank's first draw picks template or shuffle: a value below 25 of 100 makes it a
        // template bank.
        r.isTemplate[b] = u() % 100 < 25;
        r.templateIndex[b] = -1;
        if (r.isTemplate[b])
        {
            // A template bank takes one draw to choose among 29 records and copies all five rows,
            // drawing nothing more before root forcing.
            const int t = static_cast<int> (u() % 29);
            r.templateIndex[b] = t;
            const auto& rec = quorvexdata::acidTemplates[t];
            for (int s = 0; s < 16; ++s)
            {
                r.pitch[b][s] = rec.pitch[s];
                r.octave[b][s] = rec.octave[s];
                r.tplGate[b][s] = rec.gate[s];
                r.tplAccent[b][s] = rec.accent[s];
                r.tplSlide[b][s] = rec.slide[s];
            }
        }
        else
        {
            // Shuffle bag of 12 pitch classes: k picks from the n left, the class at k is used and
            // then swapped to the end. Example: n=12, k=5 gives pitch 5, pool[5] becomes 11, n
            // becomes 11. After step 11 the bag is empty and refills, so steps 12-15 get four
            // distinct classes.
            int pool[12];
            for (int i = 0; i < 12; ++i)
                pool[i] = i;
            uint32_t n = 12;
            for (int s = 0; s < 16; ++s)
            {
                if (n == 0)
                    n = 12;
                const uint32_t k = u() % n;
                r.pitch[b][s] = pool[k];
                const int tmp = pool[k];
                pool[k] = pool[n - 1];
                pool[n - 1] = tmp;
                // One draw decides, 20 in 100, whether to shift the octave, and only then a second
                // draw picks -1, 0 or 1, so a step takes two or three draws.
                r.octave[b][s] = (u() % 100 < 20) ? static_cast<int32_t> (u() % 3) - 1 : 0;
                --n;
            }
            // Copied before root forcing so ShuffleBagBeforeRootForcing can see the bag itself.
            r.prerootPitch[b] = r.pitch[b];
        }
        // A partial Fisher-Yates over the 16 steps runs b + 1 times, each round zeroing pitch and
        // octave of a step not chosen before. Bank b therefore gets b + 1 distinct roots and bank
        // 15 gets all 16. Template banks take these draws as well.
        int list[16];
        for (int i = 0; i < 16; ++i)
            list[i] = i;
        for (int j = 0; j <= b; ++j)
        {
            const int k = j + static_cast<int> (u() % static_cast<uint32_t> (16 - j));
            const int tmp = list[j];
            list[j] = list[k];
            list[k] = tmp;
            r.pitch[b][list[j]] = 0;
            r.octave[b][list[j]] = 0;
        }
    }
    // Each level and step always takes draw a, even at step 0, which is always gated. Other steps
    // are gated when a % 100 is below 6c+5, from 5 at level 0 to 95 at level 15. Only gated steps
    // take the 30-in-100 draw for value 2. Accent and slide thresholds rise from 10 to 70 and from
    // 5 to 50.
    for (int c = 0; c < 16; ++c)
        for (int s = 0; s < 16; ++s)
        {
            const uint32_t a = u();
            if (s == 0 || a % 100 < static_cast<uint32_t> (6 * c + 5))
                r.lvlGate[c][s] = u() % 100 < 30 ? 2 : 1;
            else
                r.lvlGate[c][s] = 0;
            r.lvlAccent[c][s] = u() % 100 < static_cast<uint32_t> (4 * c + 10) ? 1 : 0;
            r.lvlSlide[c][s] = u() % 100 < static_cast<uint32_t> (3 * c + 5) ? 1 : 0;
        }
}

// ASSERT stops at the first mismatch and reports bank:step. The tpl rows are checked only for
// template banks, since shuffle banks leave them as they were.
void expectMatches (const SeqBanks& sb, const Reference& r)
{
    for (int i = 0; i < 16; ++i)
    {
        ASSERT_EQ (sb.isTemplate[i], r.isTemplate[i]) << "bank " << i;
        for (int s = 0; s < 16; ++s)
        {
            ASSERT_EQ (sb.pitch[i][s], r.pitch[i][s]) << i << ":" << s;
            ASSERT_EQ (sb.octave[i][s], r.octave[i][s]) << i << ":" << s;
            if (r.isTemplate[i])
            {
                ASSERT_EQ (sb.tplGate[i][s], r.tplGate[i][s]) << i << ":" << s;
                ASSERT_EQ (sb.tplAccent[i][s], r.tplAccent[i][s]) << i << ":" << s;
                ASSERT_EQ (sb.tplSlide[i][s], r.tplSlide[i][s]) << i << ":" << s;
            }
            ASSERT_EQ (sb.lvlGate[i][s], r.lvlGate[i][s]) << i << ":" << s;
            ASSERT_EQ (sb.lvlAccent[i][s], r.lvlAccent[i][s]) << i << ":" << s;
            ASSERT_EQ (sb.lvlSlide[i][s], r.lvlSlide[i][s]) << i << ":" << s;
        }
    }
}

SeqBanks::Image image (const SeqBanks& sb)
{
    SeqBanks::Image out {};
    sb.toBytes (out);
    return out;
}

// Counts steps with pitch and octave both 0. This includes forced roots and any drawn class 0 at
// octave 0, so it can exceed b + 1.
int rootSteps (const SeqBanks& sb, int b)
{
    int n = 0;
    for (int s = 0; s < 16; ++s)
        n += (sb.pitch[b][s] == 0 && sb.octave[b][s] == 0) ? 1 : 0;
    return n;
}
} // namespace

TEST (SeqBanks, NewStoreIsAllZero)
{
    const SeqBanks sb (1u);
    const auto img = image (sb);
    for (auto byte : img)
        ASSERT_EQ (byte, 0);
}

TEST (SeqBanks, GenerateFollowsTheDrawOrderExactly)
{
    // Four seeds; each starts the store and the replay engine from the same state.
    for (uint32_t seed : { 1u, 42u, 5489u, 0xdeadbeefu })
    {
        SeqBanks sb (seed);
        std::mt19937 e (seed);
        Reference ref;
        sb.generate (0.0f);
        replay (e, ref);
        expectMatches (sb, ref);
        // Equal engines show that generate drew exactly as many values as replay, not just
        // matching ones.
        EXPECT_EQ (sb.rng, e) << "generate draws a different number of values";
    }
}

TEST (SeqBanks, ConsecutiveGeneratesContinueOneSequence)
{
    SeqBanks sb (777u);
    std::mt19937 e (777u);
    Reference ref;
    // A second generate continues from the engine state the first left, so two replays on e must
    // match it.
    sb.generate (1.0f);
    replay (e, ref);
    const auto first = image (sb);
    sb.generate (0.5f);
    replay (e, ref);
    expectMatches (sb, ref);
    EXPECT_NE (first, image (sb));

    // A restore replaces rows but not the engine.
    SeqBanks other (777u);
    // other also generates twice with seed 777, but a restore of all-3 bytes comes in between;
    // matching ref shows fromBytes kept the engine.
    other.generate (0.0f);
    SeqBanks::Image img {};
    img.fill (3);
    other.fromBytes (img.data(), img.size());
    other.generate (0.0f);
    expectMatches (other, ref);
}

TEST (SeqBanks, TheArgumentDoesNotMatter)
{
    // Checks this for seed 9 with arguments 0.0 and 123.0.
    SeqBanks a (9u), b (9u);
    a.generate (0.0f);
    b.generate (123.0f);
    EXPECT_EQ (image (a), image (b));
}

TEST (SeqBanks, RootsAndLevelStepZeroAfterEveryGenerate)
{
    SeqBanks sb (2024u);
    // 300 runs give many draws; each run must leave bank 15 all roots, bank b with at least b + 1
    // roots, and every level's step 0 gated as 1 or 2.
    for (int run = 0; run < 300; ++run)
    {
        sb.generate (0.0f);
        for (int s = 0; s < 16; ++s)
        {
            ASSERT_EQ (sb.pitch[15][s], 0);
            ASSERT_EQ (sb.octave[15][s], 0);
        }
        for (int b = 0; b < 16; ++b)
            ASSERT_GE (rootSteps (sb, b), b + 1) << "bank " << b;
        for (int c = 0; c < 16; ++c)
            ASSERT_TRUE (sb.lvlGate[c][0] == 1 || sb.lvlGate[c][0] == 2) << "level " << c;
    }
}

TEST (SeqBanks, GeneratedValuesStayInTheirRanges)
{
    SeqBanks sb (31u);
    for (int run = 0; run < 200; ++run)
    {
        sb.generate (0.0f);
        for (int b = 0; b < 16; ++b)
            for (int s = 0; s < 16; ++s)
            {
                ASSERT_GE (sb.pitch[b][s], 0);
                ASSERT_LE (sb.pitch[b][s], 11);
                ASSERT_GE (sb.octave[b][s], -1);
                // The test allows octave 2 only for template banks, whose octaves are copied from
                // records; drawn shuffle octaves lie in -1..1.
                ASSERT_LE (sb.octave[b][s], sb.isTemplate[b] ? 2 : 1);
                ASSERT_GE (sb.lvlGate[b][s], 0);
                ASSERT_LE (sb.lvlGate[b][s], 2);
                ASSERT_TRUE (sb.lvlAccent[b][s] == 0 || sb.lvlAccent[b][s] == 1);
                ASSERT_TRUE (sb.lvlSlide[b][s] == 0 || sb.lvlSlide[b][s] == 1);
            }
    }
}

// Seen on the real output: forcing roots only sets steps to 0, so the
// non-zero pitches of steps 0-11 of a shuffle bank stay distinct, as do those
// of steps 12-15, and at most b + 1 classes can have been overwritten.
TEST (SeqBanks, ShuffleBankStepsDrawDistinctClasses)
{
    SeqBanks sb (555u);
    int shuffleBanks = 0;
    for (int run = 0; run < 200; ++run)
    {
        sb.generate (0.0f);
        // Bank 15 is skipped because all its steps are forced to root.
        for (int b = 0; b < 15; ++b)
        {
            if (sb.isTemplate[b])
                continue;
            ++shuffleBanks;
            std::set<int> first, last;
            int firstNonZero = 0, lastNonZero = 0;
            for (int s = 0; s < 12; ++s)
                if (sb.pitch[b][s] != 0)
                {
                    first.insert (sb.pitch[b][s]);
                    ++firstNonZero;
                }
            for (int s = 12; s < 16; ++s)
                if (sb.pitch[b][s] != 0)
                {
                    last.insert (sb.pitch[b][s]);
                    ++lastNonZero;
                }
            ASSERT_EQ (static_cast<int> (first.size()), firstNonZero) << "bank " << b;
            ASSERT_EQ (static_cast<int> (last.size()), lastNonZero) << "bank " << b;
            // Steps 0-11 hold each class once, so at most 11 are non-zero, and forcing removes at
            // most b + 1; for b = 3 at least 7 remain.
            ASSERT_GE (firstNonZero, 11 - (b + 1)) << "bank " << b;
        }
    }
    // 200 runs of 15 banks at about three shuffle banks in four give far more than 1000.
    EXPECT_GT (shuffleBanks, 1000);
}

TEST (SeqBanks, ShuffleBagBeforeRootForcing)
{
    // Replaying the draws shows the bag itself: steps 0-11 a permutation of
    // 0..11, steps 12-15 four distinct classes, and the store agreeing with it
    // wherever no root was forced.
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        SeqBanks sb (seed);
        sb.generate (0.0f);
        std::mt19937 e (seed);
        Reference ref;
        replay (e, ref);
        for (int b = 0; b < 16; ++b)
        {
            if (ref.isTemplate[b])
                continue;
            std::set<int> first (ref.prerootPitch[b].begin(), ref.prerootPitch[b].begin() + 12);
            std::set<int> last (ref.prerootPitch[b].begin() + 12, ref.prerootPitch[b].end());
            EXPECT_EQ (first.size(), 12u);
            EXPECT_EQ (last.size(), 4u);
            for (int s = 0; s < 16; ++s)
            {
                // Only non-zero store pitches are compared, because a 0 may be a forced root or
                // the drawn class 0.
                if (sb.pitch[b][s] != 0)
                {
                    EXPECT_EQ (sb.pitch[b][s], ref.prerootPitch[b][s]);
                }
            }
        }
    }
}

TEST (SeqBanks, TemplateBanksCopyTheirTemplate)
{
    // Find template banks drawing templates 0, 1 and 28 (all roots) and others.
    std::set<int> rootTemplatesSeen;
    int templateBanks = 0;
    // Stops once all three all-root templates were seen and at least 100 template banks were
    // checked, or after seed 400.
    for (uint32_t seed = 1; seed <= 400 && (rootTemplatesSeen.size() < 3 || templateBanks < 100); ++seed)
    {
        SeqBanks sb (seed);
        sb.generate (0.0f);
        std::mt19937 e (seed);
        Reference ref;
        replay (e, ref);
        for (int b = 0; b < 16; ++b)
        {
            const int t = ref.templateIndex[b];
            if (t < 0)
                continue;
            ++templateBanks;
            ASSERT_TRUE (sb.isTemplate[b]);
            const auto& rec = quorvexdata::acidTemplates[t];
            for (int s = 0; s < 16; ++s)
            {
                ASSERT_EQ (sb.tplGate[b][s], rec.gate[s]);
                ASSERT_EQ (sb.tplAccent[b][s], rec.accent[s]);
                ASSERT_EQ (sb.tplSlide[b][s], rec.slide[s]);
                // Roots may overwrite a note; nothing else changes it.
                if (sb.pitch[b][s] != 0 || sb.octave[b][s] != 0)
                {
                    ASSERT_EQ (sb.pitch[b][s], rec.pitch[s]);
                    ASSERT_EQ (sb.octave[b][s], rec.octave[s]);
                }
            }
            if (t == 0 || t == 1 || t == 28)
            {
                rootTemplatesSeen.insert (t);
                for (int s = 0; s < 16; ++s)
                    EXPECT_EQ (sb.pitch[b][s], 0) << "template " << t;
            }
        }
    }
    EXPECT_EQ (rootTemplatesSeen.size(), 3u);
}

TEST (SeqBanks, TemplateRowsSurviveWhileTheFlagIsOff)
{
    // Bank 3's tplGate is marked with 7 before each generate; a template draw overwrites it, so it
    // is marked again.
    SeqBanks sb (4u);
    for (int s = 0; s < 16; ++s)
        sb.tplGate[3][s] = 7;
    // Generate until bank 3 comes out as a shuffle bank.
    for (int run = 0; run < 50; ++run)
    {
        sb.generate (0.0f);
        if (! sb.isTemplate[3])
        {
            // Still 7 after a shuffle draw shows that generate leaves template rows alone while
            // the flag is off.
            for (int s = 0; s < 16; ++s)
                EXPECT_EQ (sb.tplGate[3][s], 7);
            return;
        }
        for (int s = 0; s < 16; ++s)
            sb.tplGate[3][s] = 7;
    }
    FAIL() << "bank 3 never came out as a shuffle bank";
}

TEST (SeqBanks, ImageRoundTripAndLayout)
{
    // Layout: eight 256-byte blocks in the order pitch, octave, tplGate, tplAccent, tplSlide,
    // lvlGate, lvlAccent, lvlSlide, each at bank*16+step, then 16 flag bytes from 2048.
    SeqBanks sb (99u);
    sb.generate (0.0f);
    sb.octave[2][5] = -1;
    sb.pitch[4][0] = 11;
    sb.lvlSlide[15][15] = 1;
    sb.isTemplate[0] = true;
    sb.isTemplate[1] = false;
    const auto img = image (sb);

    // Octave -1 is saved as byte 255.
    EXPECT_EQ (img[256 + 16 * 2 + 5], 255);
    EXPECT_EQ (img[0 + 16 * 4 + 0], 11);
    // 1792 is 7*256, the lvlSlide block, and 255 is bank 15, step 15.
    EXPECT_EQ (img[1792 + 255], 1);
    EXPECT_EQ (img[2048], 1);
    EXPECT_EQ (img[2049], 0);
    EXPECT_EQ (img[512 + 16 * 7 + 3], static_cast<uint8_t> (sb.tplGate[7][3]));
    // 1280 is 5*256, the lvlGate block.
    EXPECT_EQ (img[1280 + 16 * 9 + 1], static_cast<uint8_t> (sb.lvlGate[9][1]));

    SeqBanks back (1u);
    back.fromBytes (img.data(), img.size());
    EXPECT_EQ (back.octave[2][5], -1);
    EXPECT_EQ (std::memcmp (back.pitch, sb.pitch, sizeof sb.pitch), 0);
    EXPECT_EQ (std::memcmp (back.octave, sb.octave, sizeof sb.octave), 0);
    EXPECT_EQ (std::memcmp (back.tplGate, sb.tplGate, sizeof sb.tplGate), 0);
    EXPECT_EQ (std::memcmp (back.tplAccent, sb.tplAccent, sizeof sb.tplAccent), 0);
    EXPECT_EQ (std::memcmp (back.tplSlide, sb.tplSlide, sizeof sb.tplSlide), 0);
    EXPECT_EQ (std::memcmp (back.lvlGate, sb.lvlGate, sizeof sb.lvlGate), 0);
    EXPECT_EQ (std::memcmp (back.lvlAccent, sb.lvlAccent, sizeof sb.lvlAccent), 0);
    EXPECT_EQ (std::memcmp (back.lvlSlide, sb.lvlSlide, sizeof sb.lvlSlide), 0);
    for (int b = 0; b < 16; ++b)
        EXPECT_EQ (back.isTemplate[b], sb.isTemplate[b]);
    EXPECT_EQ (image (back), img);
}

TEST (SeqBanks, EveryRowByteLoadsSigned)
{
    SeqBanks::Image img {};
    // i*37+11 taken mod 256 runs through many bytes above 127, which must come back negative.
    for (size_t i = 0; i < 2048; ++i)
        img[i] = static_cast<uint8_t> (i * 37u + 11u);
    SeqBanks sb (1u);
    sb.fromBytes (img.data(), img.size());
    EXPECT_EQ (sb.pitch[0][0], 11);
    // Reads each field as 256 consecutive int32 values, as a 16x16 array laid out bank by bank, to
    // match byte 256*block + i.
    const int32_t* rows[] = { &sb.pitch[0][0],    &sb.octave[0][0],  &sb.tplGate[0][0],   &sb.tplAccent[0][0],
                              &sb.tplSlide[0][0], &sb.lvlGate[0][0], &sb.lvlAccent[0][0], &sb.lvlSlide[0][0] };
    for (size_t block = 0; block < 8; ++block)
        for (size_t i = 0; i < 256; ++i)
            ASSERT_EQ (rows[block][i], static_cast<int32_t> (static_cast<int8_t> (img[256 * block + i])))
                << "block " << block << " byte " << i;
    // Saving writes the int8 values back as the same bytes, so the image round-trips.
    EXPECT_EQ (image (sb), img);
}

TEST (SeqBanks, WrongSizesChangeNothing)
{
    SeqBanks sb (5u);
    sb.generate (0.0f);
    const auto before = image (sb);
    // The buffer holds 2065 bytes so the oversize call stays in bounds; only the exact 2064 call
    // below changes the store.
    std::array<uint8_t, 2065> junk {};
    junk.fill (0x55);
    sb.fromBytes (junk.data(), 2063);
    EXPECT_EQ (image (sb), before);
    sb.fromBytes (junk.data(), 2065);
    EXPECT_EQ (image (sb), before);
    sb.fromBytes (nullptr, 2064);
    EXPECT_EQ (image (sb), before);
    sb.fromBytes (junk.data(), 2064);
    EXPECT_NE (image (sb), before);
}

TEST (SeqBanks, TemplateFlagTwoLoadsTrueAndSavesOne)
{
    SeqBanks::Image img {};
    // Non-zero flag bytes 2 and 255 both load as true, and saving writes 1.
    img[2048 + 6] = 2;
    img[2048 + 7] = 255;
    SeqBanks sb (1u);
    sb.fromBytes (img.data(), img.size());
    EXPECT_TRUE (sb.isTemplate[6]);
    EXPECT_TRUE (sb.isTemplate[7]);
    EXPECT_FALSE (sb.isTemplate[5]);
    const auto out = image (sb);
    EXPECT_EQ (out[2048 + 6], 1);
    EXPECT_EQ (out[2048 + 7], 1);
    EXPECT_EQ (out[2048 + 5], 0);
}

TEST (SeqBanks, TwoInstancesSeedThemselvesDifferently)
{
    // Default construction with no seed: the two stores end up with different engines and
    // different generated images, and a's image changes from its all-zero start.
    SeqBanks a, b;
    const auto a0 = image (a);
    a.generate (0.0f);
    b.generate (0.0f);
    EXPECT_NE (image (a), image (b));
    EXPECT_NE (image (a), a0);
    EXPECT_FALSE (a.rng == b.rng);
}
