// The shortcuts taken while nothing sounds give what the sample-by-sample
// path gives, to the bit, and leave the same state behind.

#include <gtest/gtest.h>

#include "FeedbackDelay.h"
#include "SharedModulation.h"

#include <cstring>
#include <random>
#include <vector>

namespace
{
unsigned bits (float f)
{
    unsigned u;
    std::memcpy (&u, &f, sizeof (u));
    return u;
}

// Both lines hold the same samples at every distance from where they write
// next, as far back as any delay reads.
void expectSameLine (quorvex::FeedbackDelay a, quorvex::FeedbackDelay b, const char* where)
{
    for (int k = 0; k < 2000; ++k)
    {
        ASSERT_EQ (bits (a.read()), bits (b.read())) << where << ", " << k << " steps on";
        a.write (0.0f);
        b.write (0.0f);
    }
}
} // namespace

TEST (SilentPath, SharedModulationAdvancesLikeSampleBySample)
{
    std::mt19937 rng (26);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (int round = 0; round < 50; ++round)
    {
        quorvex::LfoSettings lfo;
        lfo.increment = unit (rng) * 1.0e-3;
        quorvex::CutoffSettings cutoff;
        cutoff.baseCutoff = 50.0 + unit (rng) * 5000.0;
        const quorvex::MixDownSettings mix {};

        quorvex::SharedModulation stepped;
        stepped.lfoPhase = unit (rng);
        // Half the rounds start with the smoothers still moving.
        stepped.cutoffSmoothed = round % 2 == 0 ? cutoff.baseCutoff : cutoff.baseCutoff * (0.5 + unit (rng));
        stepped.polyNorm = round % 2 == 0 ? 1.0 : 0.4 + 0.6 * unit (rng);
        auto silent = stepped;

        const int samples = 1 + static_cast<int> (unit (rng) * 40000.0);
        std::vector<float> expected (static_cast<size_t> (samples)), left (expected.size(), 1.0f),
            right (expected.size(), 1.0f);
        for (auto& y : expected)
        {
            stepped.advance (lfo, cutoff);
            y = stepped.mix (0.0f, 0.0, 0.5f, mix);
        }
        silent.advanceSilent (left.data(), right.data(), 0, samples, lfo, cutoff, mix);

        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_EQ (bits (left[i]), bits (expected[i])) << "round " << round << ", sample " << i;
            ASSERT_EQ (bits (right[i]), bits (expected[i])) << "round " << round << ", sample " << i;
        }
        EXPECT_EQ (silent.lfoPhase, stepped.lfoPhase) << "round " << round;
        EXPECT_EQ (silent.cutoffSmoothed, stepped.cutoffSmoothed) << "round " << round;
        EXPECT_EQ (silent.polyNorm, stepped.polyNorm) << "round " << round;
    }
}

// A sounding stretch, then silence in pieces of every size: the silent run
// gives the step-by-step results and leaves the same line, whether the
// feedback still circulates, has died away to zeros, or the line is empty.
TEST (SilentPath, DelayLineRunsSilenceLikeStepByStep)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int round = 0; round < 24; ++round)
    {
        quorvex::FeedbackDelay stepped, silent;
        stepped.prepare();
        silent.prepare();
        const float delay = round % 3 == 0 ? 1.0f + unit (rng) * 3.0f : 1.0f + unit (rng) * 20000.0f;
        stepped.setDelay (delay);
        silent.setDelay (delay);
        const float feedback = round % 4 == 0 ? 0.0f : unit (rng) * 0.85f;
        const float mix = round % 5 == 0 ? 0.0f : unit (rng);

        const int sounding = round % 6 == 0 ? 0 : 1 + static_cast<int> (unit (rng) * 5000.0f);
        for (int i = 0; i < sounding; ++i)
        {
            const float x = 2.0f * unit (rng) - 1.0f;
            stepped.step (x, feedback, mix);
            silent.step (x, feedback, mix);
        }

        // Long enough, with feedback 0, to pass the whole line's length.
        const int total = round % 4 == 0 ? 200000 : 60000;
        std::vector<float> out;
        for (int done = 0; done < total;)
        {
            const int piece = std::min (total - done, 1 + static_cast<int> (unit (rng) * 3000.0f));
            out.assign (static_cast<size_t> (piece), 1.0f);
            bool allZero = true;
            std::vector<float> expected;
            for (int i = 0; i < piece; ++i)
            {
                expected.push_back (stepped.step (0.0f, feedback, mix));
                allZero = allZero && bits (expected.back()) == 0;
            }
            ASSERT_EQ (silent.runSilent (piece, feedback, mix, out.data()), allZero) << "round " << round;
            for (int i = 0; i < piece; ++i)
                ASSERT_EQ (bits (out[static_cast<size_t> (i)]), bits (expected[static_cast<size_t> (i)]))
                    << "round " << round << ", sample " << done + i;
            done += piece;
        }
        expectSameLine (stepped, silent, "after the silence");
    }
}
