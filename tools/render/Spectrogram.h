#pragma once

#include <juce_core/juce_core.h>

namespace quorvex::render
{
// Draws a spectrogram of a rendered WAV file into a 1200 x 500 PNG: time
// across, frequency up on a logarithmic scale from 20 Hz to 20 kHz, level as
// colour from -120 to 0 dB (a full-scale sine reads 0 dB) with its legend,
// and `title` on top. Fails with a one-line message.
bool writeSpectrogram (const juce::File& wav, const juce::File& png, const juce::String& title, juce::String& error);
} // namespace quorvex::render
