// The host's parameter layout, made from the parameter table.

#include "PluginProcessor.h"

#include "dsp/ParameterTable.h"

namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const quorvex::ParamSpec& spec)
{
    const juce::ParameterID id { spec.id, 0 };
    switch (spec.kind)
    {
        case quorvex::ParamKind::real:
            return std::make_unique<juce::AudioParameterFloat> (
                id, spec.name, juce::NormalisableRange<float> (spec.minimum, spec.maximum), spec.defaultValue);
        case quorvex::ParamKind::integer:
            return std::make_unique<juce::AudioParameterInt> (id,
                                                              spec.name,
                                                              static_cast<int> (spec.minimum),
                                                              static_cast<int> (spec.maximum),
                                                              static_cast<int> (spec.defaultValue));
        case quorvex::ParamKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (
                id, spec.name, juce::StringArray (spec.labels.names, spec.labels.count), static_cast<int> (spec.defaultValue));
        case quorvex::ParamKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue > 0.5f);
    }
    return nullptr;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout QuorvexProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : quorvex::kParameters)
        layout.add (makeParameter (spec));
    return layout;
}
