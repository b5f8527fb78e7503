#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "params/ParamSnapshot.h"
#include "dsp/Saturation.h"

#include <array>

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
    // nullptr for a mono output.
    void process (float* left, float* right, int numSamples, const ParamSnapshot& p, double bpm);

private:
    double sampleRate = 48000.0;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine { 192000 };
    juce::Reverb reverb;
    std::array<float, 4> fxSmoothed {}; // saturation, delay mix, delay feedback, effects on
    Saturator saturator;
};
} // namespace quorvex
