#pragma once

#include "RenderOptions.h"

#include "PluginProcessor.h"

namespace quorvex::render
{
// The play head of the render: a transport that advances block by block.
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
    juce::int64 timeInSamples = 0;
};

// Sets a parameter from its raw value or, for a choice, one of its labels.
bool applyParameterSetting (QuorvexProcessor& processor, const ParameterSetting& setting, juce::String& error);

// One line per parameter in host order: index, id, name, kind, min, max, default.
juce::String describeParameters (QuorvexProcessor& processor);

struct RenderResult
{
    juce::int64 samples = 0;
    float peak = 0.0f;
    double seconds = 0.0; // wall-clock time spent rendering
};

// Hosts the processor like a DAW and writes the WAV file.
bool renderToFile (QuorvexProcessor& processor, const RenderOptions& options, RenderResult& result, juce::String& error);
} // namespace quorvex::render
