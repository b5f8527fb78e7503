/*
 * Pins down the step clock: which steps scheduleSteps reports, and at which sample offsets in a
 * block, given the play head position, tempo, step length in quarters, pattern length, last
 * handled step and room left. The schedule helper collects the callback's (position, step) pairs
 * and checks them against the returned count; clock fills a StepClockInput. Further tests cover
 * the division and length lookups and gate lengths in samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StepClock.h"

using quorvex::StepClockInput;

namespace
{
struct StepEv
{
    int pos;
    int step;
    bool operator== (const StepEv& o) const { return pos == o.pos && step == o.step; }
};

std::ostream& operator<< (std::ostream& os, const StepEv& e) { return os << "(" << e.pos << "," << e.step << ")"; }

std::vector<StepEv> schedule (const StepClockInput& in)
{
    std::vector<StepEv> out;
    // The returned count must equal the number of callbacks, so a caller may rely on either.
    const int n = quorvex::scheduleSteps (in, [&out] (int32_t pos, int32_t step) { out.push_back ({ pos, step }); });
    EXPECT_EQ (n, static_cast<int> (out.size()));
    return out;
}

StepClockInput clock (double ppq, double bpm, double rate, double stepQ, int len, int lastStep, int numSamples,
                      int room = 190)
{
    StepClockInput in;
    in.ppq = ppq;
    in.bpm = bpm;
    in.sampleRate = rate;
    in.stepQ = stepQ;
    in.len = len;
    in.lastStep = lastStep;
    in.numSamples = numSamples;
    in.room = room;
    return in;
}

// 0.25 quarters, as DivisionTableWidened checks; used as the 1/16 step throughout.
const double kSixteenth = quorvex::stepQuarters (3.0f);
} // namespace

TEST (StepClock, DivisionTableWidened)
{
    EXPECT_EQ (kSixteenth, 0.25);
    EXPECT_EQ (quorvex::stepQuarters (0.0f), static_cast<double> (1.0f / 12.0f));
    EXPECT_EQ (quorvex::stepQuarters (14.0f), 4.0);
    // Indices truncate toward zero and clamp at both ends: 14.9 reads as 14, -3 as the first
    // entry, 99 as the last.
    EXPECT_EQ (quorvex::stepQuarters (14.9f), 4.0);
    EXPECT_EQ (quorvex::stepQuarters (-3.0f), static_cast<double> (1.0f / 12.0f));
    EXPECT_EQ (quorvex::stepQuarters (99.0f), 4.0);
    // Lengths truncate, then clamp to 1..16.
    EXPECT_EQ (quorvex::readSeqLength (0.0f), 1);
    EXPECT_EQ (quorvex::readSeqLength (12.9f), 12);
    EXPECT_EQ (quorvex::readSeqLength (40.0f), 16);
}

TEST (StepClock, OneStepInsideA512Block)
{
    // 120 BPM, 48 kHz, 1/16: 24000 samples a quarter, a step every 6000.
    EXPECT_DOUBLE_EQ (quorvex::samplesPerQuarter (48000.0, 120.0), 24000.0);
    // The boundary at 0.25 lies 0.001 quarters ahead, 0.001 * 24000 = 24 samples into the block;
    // step 0 under the play head is already handled (lastStep 0).
    const auto ev = schedule (clock (0.249, 120.0, 48000.0, kSixteenth, 16, 0, 512));
    ASSERT_EQ (ev.size(), 1u);
    EXPECT_EQ (ev[0], (StepEv { 24, 1 }));
}

// 1.3 / 0.25 = 5.2 puts step 5 under the play head; the next boundary, at 1.5, is 0.2 * 24000 =
// 4800 samples away, past the 512-sample block.
TEST (StepClock, StepUnderThePlayHeadStartsAtSampleZero)
{
    // Fresh start (lastStep -1) in the middle of step 5.
    EXPECT_EQ (schedule (clock (1.3, 120.0, 48000.0, kSixteenth, 16, -1, 512)), (std::vector<StepEv> { { 0, 5 } }));
    // A relocation to a different step is picked up the same way.
    EXPECT_EQ (schedule (clock (1.3, 120.0, 48000.0, kSixteenth, 16, 9, 512)), (std::vector<StepEv> { { 0, 5 } }));
    // Same step as handled last: nothing new in this block.
    EXPECT_TRUE (schedule (clock (1.3, 120.0, 48000.0, kSixteenth, 16, 5, 512)).empty());
    // Exactly on a boundary the boundary is the step under the play head.
    EXPECT_EQ (schedule (clock (0.5, 120.0, 48000.0, kSixteenth, 16, 1, 512)), (std::vector<StepEv> { { 0, 2 } }));
}

TEST (StepClock, BoundariesRoundHalvesAwayFromZero)
{
    // 30 BPM at 1 Hz: 2 samples a quarter, so 1/16 boundaries fall on halves.
    const auto ev = schedule (clock (0.0, 30.0, 1.0, kSixteenth, 16, -1, 3));
    // A boundary falls every 0.5 samples: 0, 0.5, 1, 1.5, 2 round to 0, 1, 1, 2, 2, and 2.5 rounds
    // to 3, outside the 3-sample block.
    const std::vector<StepEv> expected { { 0, 0 }, { 1, 1 }, { 1, 2 }, { 2, 3 }, { 2, 4 } };
    EXPECT_EQ (ev, expected);
}

TEST (StepClock, LengthOnePlaysStepZeroOnEveryBoundary)
{
    // Play runs from 3.1 to 4.1 quarters over 24000 samples; 3.25 is 0.15 * 24000 = 3600 samples
    // in, and 4.0 is 0.9 * 24000 = 21600.
    const auto ev = schedule (clock (3.1, 120.0, 48000.0, kSixteenth, 1, 0, 24000));
    ASSERT_EQ (ev.size(), 4u); // boundaries at 3.25, 3.5, 3.75, 4.0
    for (const auto& e : ev)
        EXPECT_EQ (e.step, 0);
    EXPECT_EQ (ev[0].pos, 3600);
    EXPECT_EQ (ev[3].pos, 21600);
}

TEST (StepClock, WrapsAtThePatternLength)
{
    // The boundary at 3.0 is 0.1 * 24000 = 2400 samples in; each later one comes 6000 samples
    // after it.
    const auto ev = schedule (clock (2.9, 120.0, 48000.0, kSixteenth, 12, 11, 24000));
    // cur = 11 (step 11, already handled), then steps 12..15 -> 0..3
    const std::vector<StepEv> expected { { 2400, 0 }, { 8400, 1 }, { 14400, 2 }, { 20400, 3 } };
    EXPECT_EQ (ev, expected);
}

TEST (StepClock, PreRollGivesStepsInRange)
{
    // ppq -0.3: step -2 under the play head (14 of 16), then -1 (15), then 0.
    const auto ev = schedule (clock (-0.3, 120.0, 48000.0, kSixteenth, 16, -1, 12000));
    // -0.3 / 0.25 = -1.2 floors to index -2; the boundaries at -0.25 and 0 lie 0.05 and 0.3
    // quarters ahead (1200 and 7200 samples), and 0.25 would fall at 13200, past the block.
    const std::vector<StepEv> expected { { 0, 14 }, { 1200, 15 }, { 7200, 0 } };
    EXPECT_EQ (ev, expected);

    // Sweeps negative positions with a 1/3-quarter step and three lengths: every reported step
    // must fold into 0..len-1.
    for (double ppq = -40.0; ppq < 0.0; ppq += 0.37)
        for (int len : { 1, 5, 16 })
            for (const auto& e : schedule (clock (ppq, 97.0, 44100.0, 1.0 / 3.0, len, -1, 48000)))
            {
                ASSERT_GE (e.step, 0);
                ASSERT_LT (e.step, len);
            }
}

TEST (StepClock, RespectsTheRoomLeft)
{
    // 1/32t at 300 BPM: a step every 800 samples.
    const double q = quorvex::stepQuarters (0.0f);
    // 300 BPM at 48 kHz is 9600 samples a quarter, and a twelfth of that is the 800. Room 10 and
    // room 1 cut the list short, and room 0 empties it.
    EXPECT_EQ (schedule (clock (0.0, 300.0, 48000.0, q, 16, -1, 48000)).size(), 60u); // 0, 800, ..., 47200
    EXPECT_EQ (schedule (clock (0.0, 300.0, 48000.0, q, 16, -1, 48000, 10)).size(), 10u);
    EXPECT_TRUE (schedule (clock (0.0, 300.0, 48000.0, q, 16, -1, 48000, 0)).empty());
    const auto one = schedule (clock (0.0, 300.0, 48000.0, q, 16, -1, 48000, 1));
    EXPECT_EQ (one, (std::vector<StepEv> { { 0, 0 } }));
    // A huge block with a full list of room stops at the room.
    EXPECT_EQ (schedule (clock (0.0, 300.0, 48000.0, q, 16, -1, 10000000, 190)).size(), 190u);
}

TEST (StepClock, TempoBelowTwentyClocksAsTwenty)
{
    // Clocked as 20 BPM, a quarter is 144000 samples: the boundaries at 0.25, 0.5 and 0.75 are
    // 0.05, 0.3 and 0.55 quarters ahead (7200, 43200 and 79200 samples), and 1.0 would fall at
    // 115200, past the block.
    EXPECT_EQ (schedule (clock (0.2, 5.0, 48000.0, kSixteenth, 16, 0, 100000)),
               schedule (clock (0.2, 20.0, 48000.0, kSixteenth, 16, 0, 100000)));
    EXPECT_EQ (schedule (clock (0.2, 20.0, 48000.0, kSixteenth, 16, 0, 100000)),
               (std::vector<StepEv> { { 7200, 1 }, { 43200, 2 }, { 79200, 3 } }));
}

TEST (StepClock, BadClockValuesScheduleNothing)
{
    const double nan = std::nan ("");
    // A NaN, infinite or 1e300 play head, or a zero step length, yields no events at all.
    EXPECT_TRUE (schedule (clock (nan, 120.0, 48000.0, kSixteenth, 16, -1, 512)).empty());
    EXPECT_TRUE (schedule (clock (INFINITY, 120.0, 48000.0, kSixteenth, 16, -1, 512)).empty());
    EXPECT_TRUE (schedule (clock (1e300, 120.0, 48000.0, kSixteenth, 16, -1, 512)).empty());
    EXPECT_TRUE (schedule (clock (0.0, 120.0, 48000.0, 0.0, 16, -1, 512)).empty());
}

// Playing block after block, every step boundary is scheduled exactly once,
// in order, within half a sample of its exact position.
TEST (StepClock, ContinuousPlaybackHitsEveryStepOnce)
{
    struct Setup
    {
        double bpm, rate, stepQ;
        int len, block;
    };
    // Among these, 999 BPM at 22050 Hz gives a step of about 110 samples, so each 4096-sample
    // block holds some 37 boundaries, within the default room of 190.
    const Setup setups[] = {
        { 120.0, 48000.0, kSixteenth, 16, 512 },
        { 133.0, 44100.0, quorvex::stepQuarters (2.0f), 13, 441 },
        { 87.5, 96000.0, quorvex::stepQuarters (7.0f), 16, 64 },
        { 999.0, 22050.0, quorvex::stepQuarters (0.0f), 7, 4096 },
    };
    for (const auto& su : setups)
    {
        const double spq = quorvex::samplesPerQuarter (su.rate, su.bpm);
        const double startPpq = -0.7;
        int lastStep = -1;
        // Index of the step under the play head at -0.7; it is reported at sample 0 of the first
        // block, so the exact-position check below skips it.
        long long expectedIndex = static_cast<long long> (std::floor (startPpq / su.stepQ));
        for (int b = 0; b < 3000; ++b)
        {
            const long long blockStart = static_cast<long long> (b) * su.block;
            const double ppq = startPpq + static_cast<double> (blockStart) / spq;
            for (const auto& e : schedule (clock (ppq, su.bpm, su.rate, su.stepQ, su.len, lastStep, su.block)))
            {
                // Floor-style modulo maps negative pre-roll indices into 0..len-1, e.g. -3 with
                // length 16 gives 13.
                const long long wantStep = ((expectedIndex % su.len) + su.len) % su.len;
                ASSERT_EQ (e.step, wantStep) << "block " << b;
                if (expectedIndex > static_cast<long long> (std::floor (startPpq / su.stepQ)))
                {
                    const double exact = (static_cast<double> (expectedIndex) * su.stepQ - startPpq) * spq;
                    ASSERT_LE (std::fabs (static_cast<double> (blockStart + e.pos) - exact), 0.5 + 1e-6)
                        << "block " << b << " step index " << expectedIndex;
                }
                // Feeds the last reported step back into the next block's input so that it is not
                // reported again.
                lastStep = e.step;
                ++expectedIndex;
            }
        }
        const double endPpq = startPpq + 3000.0 * su.block / spq;
        // The next expected index must reach at least the index under the final position; a
        // boundary exactly at the end may still belong to the following block.
        EXPECT_GE (expectedIndex, static_cast<long long> (std::floor (endPpq / su.stepQ))) << su.bpm;
    }
}

TEST (StepClock, GateSamples)
{
    const double spq = quorvex::samplesPerQuarter (48000.0, 120.0);
    // gateSamples multiplies fraction, step quarters and samples per quarter: 0.8 * 0.25 * 24000 =
    // 4800, and 2 * 4 * 24000 = 192000 for the last case.
    EXPECT_EQ (quorvex::gateSamples (quorvex::gateFraction (80.0f), kSixteenth, spq), 4800);
    EXPECT_EQ (quorvex::gateSamples (quorvex::gateFraction (50.0f), kSixteenth, spq), 3000);
    EXPECT_EQ (quorvex::gateSamples (quorvex::gateFraction (200.0f), 4.0, spq), 192000);
    // Truncated, not rounded.
    EXPECT_EQ (quorvex::gateSamples (0.5, 0.25, 24001.0), 3000);
    // Never fewer than 16 samples.
    EXPECT_EQ (quorvex::gateSamples (0.1, quorvex::stepQuarters (0.0f), quorvex::samplesPerQuarter (8000.0, 20000.0)),
               16);
    // 0.1 * (1/12) * 1900 is about 15.8, under the floor of 16; at 2400 the product is exactly 20.
    EXPECT_EQ (quorvex::gateSamples (0.1, 1.0 / 12.0, 1900.0), 16);
    EXPECT_EQ (quorvex::gateSamples (0.1, 1.0 / 12.0, 2400.0), 20);
    EXPECT_EQ (quorvex::gateSamples (0.0, 0.25, 24000.0), 16);
}
