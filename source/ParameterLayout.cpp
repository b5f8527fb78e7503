// The host's parameter layout, made from the parameter table.

#include "PluginProcessor.h"

#include "params/ParameterTable.h"

namespace
{
// The kind picks the host class, and every ID uses version 0.
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const quorvex::ParamDeclaration& param)
{
    const juce::ParameterID id { param.id, 0 };
    switch (param.kind)
    {
        case quorvex::ParamKind::real:
            return std::make_unique<juce::AudioParameterFloat> (
                id, param.name, juce::NormalisableRange<float> (param.minimum, param.maximum), param.defaultValue);
        case quorvex::ParamKind::integer:
            // Integer bounds and default are truncated from the declaration's floats.
            return std::make_unique<juce::AudioParameterInt> (id, param.name, static_cast<int> (param.minimum),
                                                              static_cast<int> (param.maximum),
                                                              static_cast<int> (param.defaultValue));
        case quorvex::ParamKind::choice:
            // The default is a label index.
            return std::make_unique<juce::AudioParameterChoice> (
                id, param.name, juce::StringArray (param.labels.names, param.labels.count),
                static_cast<int> (param.defaultValue));
        case quorvex::ParamKind::toggle:
            // The default counts as on above 0.5.
            return std::make_unique<juce::AudioParameterBool> (id, param.name, param.defaultValue > 0.5f);
    }
    // Only reached for a kind outside the four handled.
    return nullptr;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout QuorvexProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Parameters join the layout in table order, which fixes their host order.
    for (const auto& param : quorvex::kParameters)
        layout.add (makeParameter (param));
    return layout;
}
