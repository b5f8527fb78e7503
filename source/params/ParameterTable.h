#pragma once

#include <iterator>

// The 55 parameters, declared once, in host order: this order fixes the
// index every host sees. The host layout, the snapshot's fields and their
// defaults, and the identifier-to-field mapping are all made from this list,
// so a new parameter is one more line here.

namespace quorvex
{
enum class ParamKind
{
    real,    // continuous
    integer, // whole numbers, step 1
    choice,  // an index into its labels
    toggle   // 0 or 1
};

struct ParamLabels
{
    const char* const* names = nullptr;
    int count = 0;
};

template <int N>
constexpr ParamLabels labelsOf (const char* const (&names)[N]) noexcept
{
    return { names, N };
}

inline constexpr ParamLabels kNoLabels {};
inline constexpr const char* kModelNames[] = { "MC-202", "Vazarov", "TB-303" };
inline constexpr int kNumModels = static_cast<int> (std::size (kModelNames));
// The model indices, the choice indices of `model`; every per-model table is
// indexed this way.
inline constexpr int kModel202 = 0;
inline constexpr int kModelVazarov = 1;
inline constexpr int kModel303 = 2;
inline constexpr const char* kPwSourceNames[] = { "LFO", "MAN", "ENV" };
inline constexpr const char* kSubTypeNames[] = { "1 Oct", "2 Oct", "2 Oct 25%" };
inline constexpr const char* kVcaModeNames[] = { "ENV", "GATE" };
// The step lengths of `seq_div` (their lengths in quarter notes are the
// sequencer's, in the same order) and the keys of `seq_key`, C first.
inline constexpr int kNumDivisions = 15;
inline constexpr const char* kDivNames[kNumDivisions] = { "1/32t", "1/32", "1/16t", "1/16", "1/8t",
                                                          "1/8",   "1/4t", "3/16",  "1/4",  "5/16",
                                                          "1/2t",  "3/8",  "1/2",   "3/4",  "1/1" };
inline constexpr const char* kKeys[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// X (identifier, display name, kind, minimum, maximum, default, labels);
// a choice's default is an index, a toggle's 0 or 1. The panel's section
// switches show their identifiers as their names.
#define QUORVEX_PARAMETERS(X)                                             \
 X (model, "Model", choice, 0, kNumModels - 1, 0, labelsOf (kModelNames)) \
 X (lfo_rate, "LFO Rate", real, 0, 10, 3, kNoLabels)                      \
 X (lfo_delay, "LFO Delay", real, 0, 10, 0, kNoLabels)                    \
 X (vco_mod, "VCO LFO Mod", real, 0, 10, 0, kNoLabels)                    \
 X (porta, "Portamento", real, 0, 10, 0, kNoLabels)                       \
 X (pwm, "Pulse Width", real, 0, 10, 5, kNoLabels)                        \
 X (pwm_src, "PW Source", choice, 0, 2, 1, labelsOf (kPwSourceNames))     \
 X (mix_sqr, "Square Level", real, 0, 10, 10, kNoLabels)                  \
 X (mix_saw, "Saw Level", real, 0, 10, 0, kNoLabels)                      \
 X (mix_sub, "Sub Level", real, 0, 10, 0, kNoLabels)                      \
 X (sub_type, "Sub Type", choice, 0, 2, 0, labelsOf (kSubTypeNames))      \
 X (mix_acc, "Accent Amount", real, 0, 10, 6, kNoLabels)                  \
 X (vcf_freq, "Cutoff", real, 0, 10, 6, kNoLabels)                        \
 X (vcf_res, "Resonance", real, 0, 10, 0, kNoLabels)                      \
 X (vcf_env, "Env Mod", real, 0, 10, 4, kNoLabels)                        \
 X (vcf_mod, "VCF LFO Mod", real, 0, 10, 0, kNoLabels)                    \
 X (vcf_kybd, "Key Follow", real, 0, 10, 10, kNoLabels)                   \
 X (vca_mode, "VCA Mode", choice, 0, 1, 1, labelsOf (kVcaModeNames))      \
 X (env_a, "Attack", real, 0, 10, 0, kNoLabels)                           \
 X (env_d, "Decay", real, 0, 10, 5, kNoLabels)                            \
 X (env_s, "Sustain", real, 0, 10, 0, kNoLabels)                          \
 X (env_r, "Release", real, 0, 10, 2, kNoLabels)                          \
 X (seq_on, "Sequencer On", toggle, 0, 1, 0, kNoLabels)                   \
 X (seq_mode, "Mode", integer, 1, 16, 12, kNoLabels)                      \
 X (seq_notes, "Notes (Density)", integer, 1, 16, 10, kNoLabels)          \
 X (seq_length, "Length", integer, 1, 16, 16, kNoLabels)                  \
 X (seq_gate, "Gate", real, 10, 200, 80, kNoLabels)                       \
 X (seq_div, "Division", choice, 0, 14, 3, labelsOf (kDivNames))          \
 X (seq_accent, "Accent Density", integer, 0, 100, 50, kNoLabels)         \
 X (seq_slide, "Slide Density", integer, 0, 100, 30, kNoLabels)           \
 X (seq_key, "Key", choice, 0, 11, 0, labelsOf (kKeys))                   \
 X (seq_minor, "Minor", toggle, 0, 1, 1, kNoLabels)                       \
 X (generate, "Generate", real, 0, 1, 0, kNoLabels)                       \
 X (fx_on, "FX On", toggle, 0, 1, 1, kNoLabels)                           \
 X (satch, "Saturation", real, 0, 10, 0, kNoLabels)                       \
 X (del_time, "Delay Time", real, 0, 10, 4, kNoLabels)                    \
 X (del_fb, "Delay Feedback", real, 0, 10, 3, kNoLabels)                  \
 X (del_mix, "Delay Mix", real, 0, 10, 0, kNoLabels)                      \
 X (fx_sync, "Delay Sync", toggle, 0, 1, 1, kNoLabels)                    \
 X (rev_time, "Reverb Time", real, 0, 10, 4, kNoLabels)                   \
 X (rev_size, "Reverb Size", real, 0, 10, 5, kNoLabels)                   \
 X (rev_mix, "Reverb Mix", real, 0, 10, 0, kNoLabels)                     \
 X (bb_tri, "BB Triangle Level", real, 0, 10, 0, kNoLabels)               \
 X (bb_drive, "BB Drive", real, 0, 10, 0, kNoLabels)                      \
 X (bb_dist, "BB Distortion", real, 0, 10, 0, kNoLabels)                  \
 X (bb_cstep, "BB Cutoff Step", real, 0, 10, 0, kNoLabels)                \
 X (sec_lfo, "sec_lfo", toggle, 0, 1, 0, kNoLabels)                       \
 X (sec_vco, "sec_vco", toggle, 0, 1, 0, kNoLabels)                       \
 X (sec_mixer, "sec_mixer", toggle, 0, 1, 0, kNoLabels)                   \
 X (sec_vcf, "sec_vcf", toggle, 0, 1, 0, kNoLabels)                       \
 X (sec_vca, "sec_vca", toggle, 0, 1, 0, kNoLabels)                       \
 X (sec_env, "sec_env", toggle, 0, 1, 0, kNoLabels)                       \
 X (poly, "Polyphonic Mode", toggle, 0, 1, 0, kNoLabels)                  \
 X (grit, "Grit (noise floor)", real, 0, 1, 1, kNoLabels)                 \
 X (volume, "Volume", real, 0, 10, 8, kNoLabels)

struct ParamDeclaration
{
    const char* id;
    const char* name;
    ParamKind kind;
    float minimum;
    float maximum;
    float defaultValue;
    ParamLabels labels;
};

inline constexpr ParamDeclaration kParameters[] = {
#define QUORVEX_PARAM_ENTRY(id, name, kind, minimum, maximum, defaultValue, labels) \
 { #id, name, ParamKind::kind, minimum, maximum, defaultValue, labels },
    QUORVEX_PARAMETERS (QUORVEX_PARAM_ENTRY)
#undef QUORVEX_PARAM_ENTRY
};

inline constexpr int kNumParameters = static_cast<int> (sizeof (kParameters) / sizeof (kParameters[0]));
static_assert (kNumParameters == 55);

// Every choice has exactly one label per index of its range.
constexpr bool choicesMatchTheirLabels() noexcept
{
    for (const auto& p : kParameters)
        if ((p.kind == ParamKind::choice) != (p.labels.count > 0)
            || (p.kind == ParamKind::choice && static_cast<float> (p.labels.count) != p.maximum - p.minimum + 1.0f))
            return false;
    return true;
}
static_assert (choicesMatchTheirLabels());
} // namespace quorvex
