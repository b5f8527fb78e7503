#include "PluginProcessor.h"

#include "sequencer/StepDivisions.h"

namespace
{
enum class Kind
{
    real,
    integer,
    choice,
    toggle
};

struct ParamSpec
{
    const char* id;
    const char* name;
    Kind kind;
    float minimum;
    float maximum;
    float defaultValue; // choice index, or 0/1 for a switch
    juce::StringArray labels {};
};

// Host order: this list fixes the parameter index every host sees.
std::vector<ParamSpec> parameterSpecs()
{
    const juce::StringArray divNames (quorvex::kDivNames, quorvex::kNumDivisions);
    const juce::StringArray keyNames (quorvex::kKeys, 12);

    std::vector<ParamSpec> specs {
        { "model", "Model", Kind::choice, 0, 2, 0, { "MC-202", "Vazarov", "TB-303" } },
        { "lfo_rate", "LFO Rate", Kind::real, 0, 10, 3 },
        { "lfo_delay", "LFO Delay", Kind::real, 0, 10, 0 },
        { "vco_mod", "VCO LFO Mod", Kind::real, 0, 10, 0 },
        { "porta", "Portamento", Kind::real, 0, 10, 0 },
        { "pwm", "Pulse Width", Kind::real, 0, 10, 5 },
        { "pwm_src", "PW Source", Kind::choice, 0, 2, 1, { "LFO", "MAN", "ENV" } },
        { "mix_sqr", "Square Level", Kind::real, 0, 10, 10 },
        { "mix_saw", "Saw Level", Kind::real, 0, 10, 0 },
        { "mix_sub", "Sub Level", Kind::real, 0, 10, 0 },
        { "sub_type", "Sub Type", Kind::choice, 0, 2, 0, { "1 Oct", "2 Oct", "2 Oct 25%" } },
        { "mix_acc", "Accent Amount", Kind::real, 0, 10, 6 },
        { "vcf_freq", "Cutoff", Kind::real, 0, 10, 6 },
        { "vcf_res", "Resonance", Kind::real, 0, 10, 0 },
        { "vcf_env", "Env Mod", Kind::real, 0, 10, 4 },
        { "vcf_mod", "VCF LFO Mod", Kind::real, 0, 10, 0 },
        { "vcf_kybd", "Key Follow", Kind::real, 0, 10, 10 },
        { "vca_mode", "VCA Mode", Kind::choice, 0, 1, 1, { "ENV", "GATE" } },
        { "env_a", "Attack", Kind::real, 0, 10, 0 },
        { "env_d", "Decay", Kind::real, 0, 10, 5 },
        { "env_s", "Sustain", Kind::real, 0, 10, 0 },
        { "env_r", "Release", Kind::real, 0, 10, 2 },
        { "seq_on", "Sequencer On", Kind::toggle, 0, 1, 0 },
        { "seq_mode", "Mode", Kind::integer, 1, 16, 12 },
        { "seq_notes", "Notes (Density)", Kind::integer, 1, 16, 10 },
        { "seq_length", "Length", Kind::integer, 1, 16, 16 },
        { "seq_gate", "Gate", Kind::real, 10, 200, 80 },
        { "seq_div", "Division", Kind::choice, 0, 14, 3, divNames },
        { "seq_accent", "Accent Density", Kind::integer, 0, 100, 50 },
        { "seq_slide", "Slide Density", Kind::integer, 0, 100, 30 },
        { "seq_key", "Key", Kind::choice, 0, 11, 0, keyNames },
        { "seq_minor", "Minor", Kind::toggle, 0, 1, 1 },
        { "generate", "Generate", Kind::real, 0, 1, 0 },
        { "fx_on", "FX On", Kind::toggle, 0, 1, 1 },
        { "satch", "Saturation", Kind::real, 0, 10, 0 },
        { "del_time", "Delay Time", Kind::real, 0, 10, 4 },
        { "del_fb", "Delay Feedback", Kind::real, 0, 10, 3 },
        { "del_mix", "Delay Mix", Kind::real, 0, 10, 0 },
        { "fx_sync", "Delay Sync", Kind::toggle, 0, 1, 1 },
        { "rev_time", "Reverb Time", Kind::real, 0, 10, 4 },
        { "rev_size", "Reverb Size", Kind::real, 0, 10, 5 },
        { "rev_mix", "Reverb Mix", Kind::real, 0, 10, 0 },
        { "bb_tri", "BB Triangle Level", Kind::real, 0, 10, 0 },
        { "bb_drive", "BB Drive", Kind::real, 0, 10, 0 },
        { "bb_dist", "BB Distortion", Kind::real, 0, 10, 0 },
        { "bb_cstep", "BB Cutoff Step", Kind::real, 0, 10, 0 },
    };

    // The panel section switches show their identifiers as their names.
    for (const char* section : { "sec_lfo", "sec_vco", "sec_mixer", "sec_vcf", "sec_vca", "sec_env" })
        specs.push_back ({ section, section, Kind::toggle, 0, 1, 0 });

    specs.push_back ({ "poly", "Polyphonic Mode", Kind::toggle, 0, 1, 0 });
    specs.push_back ({ "grit", "Grit (noise floor)", Kind::real, 0, 1, 1 });
    specs.push_back ({ "volume", "Volume", Kind::real, 0, 10, 8 });
    return specs;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParamSpec& entry)
{
    const juce::ParameterID id { entry.id, 0 };
    switch (entry.kind)
    {
        case Kind::real:
            return std::make_unique<juce::AudioParameterFloat> (
                id, entry.name, juce::NormalisableRange<float> (entry.minimum, entry.maximum), entry.defaultValue);
        case Kind::integer:
            return std::make_unique<juce::AudioParameterInt> (id,
                                                              entry.name,
                                                              static_cast<int> (entry.minimum),
                                                              static_cast<int> (entry.maximum),
                                                              static_cast<int> (entry.defaultValue));
        case Kind::choice:
            return std::make_unique<juce::AudioParameterChoice> (
                id, entry.name, entry.labels, static_cast<int> (entry.defaultValue));
        case Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, entry.name, entry.defaultValue > 0.5f);
    }
    return nullptr;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout QuorvexProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& entry : parameterSpecs())
        layout.add (makeParameter (entry));
    return layout;
}
