/*
 * Checks the processor's host-visible parameter layout against the fixed kExpected table, entry by
 * entry, and checks that the block driver's snapshot field table follows the same order with the
 * same defaults. It then checks the label lists of the choice parameters. Finally it drives raw
 * plain values through TestHost to show out-of-range values clamping and stepped kinds snapping.
 * Index i in kExpected, in getParameters() and in kSnapshotFields must all describe the same
 * parameter, so reordering any one of them breaks the first test.
 */
#include "TestHost.h"

#include "params/ParamSnapshot.h"

namespace
{
// One row per host parameter. minimum, maximum and defaultValue are in plain units, not the host's
// 0..1 form, and are compared with exact equality.
struct Expected
{
    const char* id;
    const char* name;
    // Must be one of the strings kindOf returns.
    const char* kind;
    float minimum;
    float maximum;
    float defaultValue;
};

// The host-visible parameter list, in host order.
const Expected kExpected[] = {
    { "model", "Model", "choice", 0, 2, 0 },
    { "lfo_rate", "LFO Rate", "float", 0, 10, 3 },
    { "lfo_delay", "LFO Delay", "float", 0, 10, 0 },
    { "vco_mod", "VCO LFO Mod", "float", 0, 10, 0 },
    { "porta", "Portamento", "float", 0, 10, 0 },
    { "pwm", "Pulse Width", "float", 0, 10, 5 },
    { "pwm_src", "PW Source", "choice", 0, 2, 1 },
    { "mix_sqr", "Square Level", "float", 0, 10, 10 },
    { "mix_saw", "Saw Level", "float", 0, 10, 0 },
    { "mix_sub", "Sub Level", "float", 0, 10, 0 },
    { "sub_type", "Sub Type", "choice", 0, 2, 0 },
    { "mix_acc", "Accent Amount", "float", 0, 10, 6 },
    { "vcf_freq", "Cutoff", "float", 0, 10, 6 },
    { "vcf_res", "Resonance", "float", 0, 10, 0 },
    { "vcf_env", "Env Mod", "float", 0, 10, 4 },
    { "vcf_mod", "VCF LFO Mod", "float", 0, 10, 0 },
    { "vcf_kybd", "Key Follow", "float", 0, 10, 10 },
    { "vca_mode", "VCA Mode", "choice", 0, 1, 1 },
    { "env_a", "Attack", "float", 0, 10, 0 },
    { "env_d", "Decay", "float", 0, 10, 5 },
    { "env_s", "Sustain", "float", 0, 10, 0 },
    { "env_r", "Release", "float", 0, 10, 2 },
    { "seq_on", "Sequencer On", "bool", 0, 1, 0 },
    { "seq_mode", "Mode", "int", 1, 16, 12 },
    { "seq_notes", "Notes (Density)", "int", 1, 16, 10 },
    { "seq_length", "Length", "int", 1, 16, 16 },
    { "seq_gate", "Gate", "float", 10, 200, 80 },
    { "seq_div", "Division", "choice", 0, 14, 3 },
    { "seq_accent", "Accent Density", "int", 0, 100, 50 },
    { "seq_slide", "Slide Density", "int", 0, 100, 30 },
    { "seq_key", "Key", "choice", 0, 11, 0 },
    { "seq_minor", "Minor", "bool", 0, 1, 1 },
    { "generate", "Generate", "float", 0, 1, 0 },
    { "fx_on", "FX On", "bool", 0, 1, 1 },
    { "satch", "Saturation", "float", 0, 10, 0 },
    { "del_time", "Delay Time", "float", 0, 10, 4 },
    { "del_fb", "Delay Feedback", "float", 0, 10, 3 },
    { "del_mix", "Delay Mix", "float", 0, 10, 0 },
    { "fx_sync", "Delay Sync", "bool", 0, 1, 1 },
    { "rev_time", "Reverb Time", "float", 0, 10, 4 },
    { "rev_size", "Reverb Size", "float", 0, 10, 5 },
    { "rev_mix", "Reverb Mix", "float", 0, 10, 0 },
    { "bb_tri", "BB Triangle Level", "float", 0, 10, 0 },
    { "bb_drive", "BB Drive", "float", 0, 10, 0 },
    { "bb_dist", "BB Distortion", "float", 0, 10, 0 },
    { "bb_cstep", "BB Cutoff Step", "float", 0, 10, 0 },
    { "sec_lfo", "sec_lfo", "bool", 0, 1, 0 },
    { "sec_vco", "sec_vco", "bool", 0, 1, 0 },
    { "sec_mixer", "sec_mixer", "bool", 0, 1, 0 },
    { "sec_vcf", "sec_vcf", "bool", 0, 1, 0 },
    { "sec_vca", "sec_vca", "bool", 0, 1, 0 },
    { "sec_env", "sec_env", "bool", 0, 1, 0 },
    { "poly", "Polyphonic Mode", "bool", 0, 1, 0 },
    { "grit", "Grit (noise floor)", "float", 0, 1, 1 },
    { "volume", "Volume", "float", 0, 10, 8 },
};

// Classifies a parameter by trying each JUCE parameter class in turn. It returns "?" for any other
// class, so the kind check fails with a readable mismatch instead of stopping the test.
const char* kindOf (const juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (p) != nullptr)
        return "bool";
    if (dynamic_cast<const juce::AudioParameterChoice*> (p) != nullptr)
        return "choice";
    if (dynamic_cast<const juce::AudioParameterInt*> (p) != nullptr)
        return "int";
    if (dynamic_cast<const juce::AudioParameterFloat*> (p) != nullptr)
        return "float";
    return "?";
}

// Looks the parameter up by id in the processor's parameter tree and returns its label list, where
// label i belongs to raw value i.
juce::StringArray choicesOf (QuorvexProcessor& processor, const char* id)
{
    return dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id))->choices;
}
} // namespace

TEST (ParameterLayout, HostSeesAll55InOrderWithNamesKindsRangesAndDefaults)
{
    QuorvexProcessor processor;
    const auto& params = processor.getParameters();
    // Both counts are asserted rather than expected because the loop below indexes kExpected and
    // kSnapshotFields by host index. A size mismatch would otherwise read past the tables.
    ASSERT_EQ (params.size(), 55);
    ASSERT_EQ (std::size (kExpected), 55u);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = kExpected[i];
        // Every parameter must be ranged for the id, range and default checks to run, so the first
        // one that is not ends the test.
        const auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p->getParameterID(), e.id);
        // Passing 100 as the length limit keeps the longest names, such as "Grit (noise floor)",
        // from being shortened before comparison.
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_STREQ (kindOf (p), e.kind);
        EXPECT_EQ (p->getNormalisableRange().start, e.minimum);
        EXPECT_EQ (p->getNormalisableRange().end, e.maximum);
        // A skew of 1 means a linear mapping between plain and 0..1 values, which is what lets the
        // plain defaults below round-trip exactly.
        EXPECT_EQ (p->getNormalisableRange().skew, 1.0f);
        // The default is held normalised and is converted back to plain units here. For example,
        // seq_gate stores (80 - 10) / (200 - 10), about 0.368, and this maps back to 80.
        EXPECT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        if (std::string (e.kind) == "float")
        {
            // Float parameters must not snap. The clamp test depends on this when it expects
            // vcf_res set to 3.3 to read back as 3.3.
            EXPECT_EQ (p->getNormalisableRange().interval, 0.0f);
        }
        // The block driver reads parameters through the same order, and a
        // snapshot nobody filled in holds the layout's defaults.
        EXPECT_STREQ (quorvex::kSnapshotFields[i].id, e.id);
        // A pointer to member selects snapshot field i. A default-constructed ParamSnapshot must
        // therefore already hold every layout default before any parameter has been copied into
        // it.
        EXPECT_EQ (quorvex::ParamSnapshot {}.*(quorvex::kSnapshotFields[i].member), e.defaultValue);
        EXPECT_EQ (p->getVersionHint(), 0);
    }
}

// The labels are listed in index order because the raw value is the index. For example, seq_div
// raw 3 selects "1/16", which the pattern export tests use as their division, and seq_key 0 is
// "C".
TEST (ParameterLayout, ChoiceLabels)
{
    QuorvexProcessor processor;
    EXPECT_EQ (choicesOf (processor, "model"), juce::StringArray ({ "MC-202", "Vazarov", "TB-303" }));
    EXPECT_EQ (choicesOf (processor, "pwm_src"), juce::StringArray ({ "LFO", "MAN", "ENV" }));
    EXPECT_EQ (choicesOf (processor, "sub_type"), juce::StringArray ({ "1 Oct", "2 Oct", "2 Oct 25%" }));
    EXPECT_EQ (choicesOf (processor, "vca_mode"), juce::StringArray ({ "ENV", "GATE" }));
    EXPECT_EQ (choicesOf (processor, "seq_div"),
               juce::StringArray ({ "1/32t", "1/32", "1/16t", "1/16", "1/8t", "1/8", "1/4t", "3/16", "1/4", "5/16",
                                    "1/2t", "3/8", "1/2", "3/4", "1/1" }));
    EXPECT_EQ (choicesOf (processor, "seq_key"),
               juce::StringArray ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }));
}

// Each case writes one plain value and reads it back. seq_gate 2 and 500 clamp to 10 and 200,
// model 1.4 and 1.6 round to the nearest choice, 1 and 2, and seq_mode 7.6 rounds to the int 8.
// poly 0.7 becomes true, while the float vcf_res keeps 3.3 exactly.
TEST (ParameterLayout, RawValuesClampToRangeAndSnapToSteps)
{
    TestHost host;
    const struct
    {
        const char* id;
        float set;
        float expected;
    } cases[] = {
        { "seq_gate", 2.0f, 10.0f },   { "seq_gate", 500.0f, 200.0f }, { "grit", 5.0f, 1.0f },
        { "generate", 3.0f, 1.0f },    { "vcf_freq", -1.0f, 0.0f },    { "model", 1.4f, 1.0f },
        { "model", 1.6f, 2.0f },       { "seq_mode", 7.6f, 8.0f },     { "seq_mode", 40.0f, 16.0f },
        { "seq_accent", -3.0f, 0.0f }, { "poly", 0.7f, 1.0f },         { "vcf_res", 3.3f, 3.3f },
    };
    for (const auto& c : cases)
    {
        host.set (c.id, c.set);
        // The tolerance absorbs the trip through the normalised form. For example, 3.3 in 0..10
        // becomes 0.33 and is scaled back.
        EXPECT_NEAR (host.get (c.id), c.expected, 1e-5f) << c.id << " set to " << c.set;
    }
}
