#pragma once

#include "RenderOptions.h"

#include "PluginProcessor.h"

namespace quorvex::render
{
// Brings a new processor into the state a render starts from, in this order:
// the host state blob, the preset (when `preset` is a file), the pattern
// image, the --set options, the seed, then the pattern generations. Fails
// with a one-line message.
bool applyStartingState (QuorvexProcessor& processor, const RenderOptions& options, const juce::File& preset,
                         juce::String& error);

// The current pattern image as one line of standard Base64.
juce::String patternImageBase64 (const QuorvexProcessor& processor);
} // namespace quorvex::render
