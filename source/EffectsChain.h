#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "params/ParamSnapshot.h"
#include "dsp/FeedbackDelay.h"
#include "dsp/Saturation.h"
#include "params/SameBytes.h"

#include <array>
#include <cmath>

namespace quorvex
{
// Saturation, the feedback delay and the reverb, run over the whole block
// after the voices. Saturation and delay are mono: they read channel 0 and
// write both channels. Audio thread only.
class EffectsChain
{
public:
    // Sets the rate and clears the delay line and the reverb; the smoothers
    // and the saturation keep their state.
    void prepare (double newSampleRate, int maximumBlockSize);
    // Clears the delay line and the reverb.
    void reset();
    // Samples of a block, with the block's parameters and tempo; right is
    // nullptr for a mono output. True when every sample it gave is a
    // positive zero (a silent input with the effects off, or their tails
    // ended).
    bool process (float* left, float* right, int numSamples, const ParamSnapshot& p, double bpm);

private:
    double sampleRate = 48000.0;
    float smoothing = 1.0f - std::exp (-1.0f / (0.01f * 48000.0f)); // per sample, a 10 ms time constant
    // Samples while the smoothers move, or of a sounding input.
    void stepSamples (float* left, float* right, int from, int to, const float (&targets)[4]) noexcept;
    bool smoothersResting (const float (&targets)[4]) const noexcept;

    FeedbackDelay delayLine;
    // The delay time the line is set to follows these alone.
    struct DelayFrom
    {
        float time = 0.0f;
        bool synced = false;
        double bpm = 0.0;
        bool valid = false;

        bool sameAs (float t, bool s, double b) const noexcept
        {
            return valid && sameBytes (time, t) && synced == s && sameBytes (bpm, b);
        }
    } delayFrom;
    juce::Reverb reverb;
    std::array<float, 4> fxSmoothed {}; // saturation, delay mix, delay feedback, effects on
    Saturator saturator;
};
} // namespace quorvex
