#pragma once

#include "RenderOptions.h"

#include "PluginProcessor.h"

namespace quorvex::render
{
// One line per parameter in host order: index, id, name, kind, min, max, default.
juce::String describeParameters (QuorvexProcessor& processor);

struct RenderResult
{
    juce::int64 samples = 0;
    float peak = 0.0f;
    double seconds = 0.0; // wall-clock time spent rendering
};

// Hosts the processor like a DAW and writes the WAV file.
bool renderToFile (QuorvexProcessor& processor, const RenderOptions& options, RenderResult& result,
                   juce::String& error);
} // namespace quorvex::render
