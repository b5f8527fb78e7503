#pragma once

#include "Cutoff.h"
#include "Lfo.h"
#include "OutputStage.h"

#include <algorithm>

namespace quorvex
{
// What the six voices share from sample to sample: the LFO's phase, the
// smoothed cutoff they all start from, and the output normaliser's gain.
// None of it is ever reset, so a new note or a stop and start of the host
// continues where the sound was. Audio thread only.
struct SharedModulation
{
    double lfoPhase = 0.0;
    double cutoffSmoothed = 0.0; // 0 until the first block sets it
    double polyNorm = 1.0;

    // Block start: the very first block starts at its cutoff instead of
    // sweeping up to it from 0.
    void startBlock (const CutoffSettings& cutoff) noexcept
    {
        if (cutoffSmoothed <= 0.0)
            cutoffSmoothed = cutoff.baseCutoff;
    }

    // Once per sample, before the voices: the LFO's triangle for this sample;
    // the smoothed cutoff moves a step toward the block's cutoff.
    double advance (const LfoSettings& lfo, const CutoffSettings& cutoff) noexcept
    {
        const double triangle = advanceLfo (lfoPhase, lfo);
        cutoffSmoothed += (cutoff.baseCutoff - cutoffSmoothed) * quorvexdata::lfo::cutoffSmoothing;
        return triangle;
    }

    // Once per sample, after the voices: the normalised, limited output.
    float mix (float voiceSum, double envSum, float noiseUniform, const MixDownSettings& s) noexcept
    {
        return mixDown (polyNorm, voiceSum, envSum, noiseUniform, s);
    }

    // Samples [from, to) in which no voice sounds and no noise is heard:
    // advance() and mix() for a silent voice sum, sample by sample, until
    // both smoothers stand still (a step leaves them as they are). From
    // there the output stays what it was and only the LFO's phase moves.
    void advanceSilent (float* left, float* right, int from, int to, const LfoSettings& lfo,
                        const CutoffSettings& cutoff, const MixDownSettings& s) noexcept
    {
        constexpr float noNoise = 0.5f;
        int i = from;
        float y = 0.0f;
        for (bool resting = false; i < to && ! resting; ++i)
        {
            const double cutoffBefore = cutoffSmoothed;
            const double normBefore = polyNorm;
            advance (lfo, cutoff);
            y = mix (0.0f, 0.0, noNoise, s);
            left[i] = y;
            if (right != nullptr)
                right[i] = y;
            resting = cutoffSmoothed == cutoffBefore && polyNorm == normBefore;
        }
        if (i == to)
            return;
        std::fill (left + i, left + to, y);
        if (right != nullptr)
            std::fill (right + i, right + to, y);
        double phase = lfoPhase; // a local: kept in a register
#pragma GCC unroll 4
        for (; i < to; ++i)
            advanceLfoPhase (phase, lfo);
        lfoPhase = phase;
    }
};
} // namespace quorvex
