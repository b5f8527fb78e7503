#pragma once

#include <string_view>

// The raw values of all 55 parameters, read once at the start of a block.
// Every per-block DSP setting is derived from one of these snapshots, so the
// kernels never touch the parameter tree and tests can build one by hand.
//
// Members carry the parameter identifiers unchanged so that a reader can match
// them with the host's parameter list. Integer, choice and switch parameters
// arrive as whole-numbered floats, exactly as the parameter tree stores them.

namespace quorvex
{
struct ParamSnapshot
{
    float model = 0.0f;
    float lfo_rate = 3.0f;
    float lfo_delay = 0.0f;
    float vco_mod = 0.0f;
    float porta = 0.0f;
    float pwm = 5.0f;
    float pwm_src = 1.0f;
    float mix_sqr = 10.0f;
    float mix_saw = 0.0f;
    float mix_sub = 0.0f;
    float sub_type = 0.0f;
    float mix_acc = 6.0f;
    float vcf_freq = 6.0f;
    float vcf_res = 0.0f;
    float vcf_env = 4.0f;
    float vcf_mod = 0.0f;
    float vcf_kybd = 10.0f;
    float vca_mode = 1.0f;
    float env_a = 0.0f;
    float env_d = 5.0f;
    float env_s = 0.0f;
    float env_r = 2.0f;
    float seq_on = 0.0f;
    float seq_mode = 12.0f;
    float seq_notes = 10.0f;
    float seq_length = 16.0f;
    float seq_gate = 80.0f;
    float seq_div = 3.0f;
    float seq_accent = 50.0f;
    float seq_slide = 30.0f;
    float seq_key = 0.0f;
    float seq_minor = 1.0f;
    float generate = 0.0f;
    float fx_on = 1.0f;
    float satch = 0.0f;
    float del_time = 4.0f;
    float del_fb = 3.0f;
    float del_mix = 0.0f;
    float fx_sync = 1.0f;
    float rev_time = 4.0f;
    float rev_size = 5.0f;
    float rev_mix = 0.0f;
    float bb_tri = 0.0f;
    float bb_drive = 0.0f;
    float bb_dist = 0.0f;
    float bb_cstep = 0.0f;
    float sec_lfo = 0.0f;
    float sec_vco = 0.0f;
    float sec_mixer = 0.0f;
    float sec_vcf = 0.0f;
    float sec_vca = 0.0f;
    float sec_env = 0.0f;
    float poly = 0.0f;
    float grit = 1.0f;
    float volume = 8.0f;

    // Choice and integer values are read by truncation toward zero.
    int modelIndex() const noexcept
    {
        const int m = static_cast<int> (model);
        return m < 0 ? 0 : (m > 2 ? 2 : m);
    }
    static bool isOn (float v) noexcept { return v > 0.5f; }
};

inline constexpr int kModel202 = 0;
inline constexpr int kModelVazarov = 1;
inline constexpr int kModel303 = 2;

// Identifier of each parameter and the snapshot member that receives it, in
// host order.
struct SnapshotField
{
    const char* id;
    float ParamSnapshot::*member;
};

inline constexpr SnapshotField kSnapshotFields[] = {
    { "model", &ParamSnapshot::model },           { "lfo_rate", &ParamSnapshot::lfo_rate },
    { "lfo_delay", &ParamSnapshot::lfo_delay },   { "vco_mod", &ParamSnapshot::vco_mod },
    { "porta", &ParamSnapshot::porta },           { "pwm", &ParamSnapshot::pwm },
    { "pwm_src", &ParamSnapshot::pwm_src },       { "mix_sqr", &ParamSnapshot::mix_sqr },
    { "mix_saw", &ParamSnapshot::mix_saw },       { "mix_sub", &ParamSnapshot::mix_sub },
    { "sub_type", &ParamSnapshot::sub_type },     { "mix_acc", &ParamSnapshot::mix_acc },
    { "vcf_freq", &ParamSnapshot::vcf_freq },     { "vcf_res", &ParamSnapshot::vcf_res },
    { "vcf_env", &ParamSnapshot::vcf_env },       { "vcf_mod", &ParamSnapshot::vcf_mod },
    { "vcf_kybd", &ParamSnapshot::vcf_kybd },     { "vca_mode", &ParamSnapshot::vca_mode },
    { "env_a", &ParamSnapshot::env_a },           { "env_d", &ParamSnapshot::env_d },
    { "env_s", &ParamSnapshot::env_s },           { "env_r", &ParamSnapshot::env_r },
    { "seq_on", &ParamSnapshot::seq_on },         { "seq_mode", &ParamSnapshot::seq_mode },
    { "seq_notes", &ParamSnapshot::seq_notes },   { "seq_length", &ParamSnapshot::seq_length },
    { "seq_gate", &ParamSnapshot::seq_gate },     { "seq_div", &ParamSnapshot::seq_div },
    { "seq_accent", &ParamSnapshot::seq_accent }, { "seq_slide", &ParamSnapshot::seq_slide },
    { "seq_key", &ParamSnapshot::seq_key },       { "seq_minor", &ParamSnapshot::seq_minor },
    { "generate", &ParamSnapshot::generate },     { "fx_on", &ParamSnapshot::fx_on },
    { "satch", &ParamSnapshot::satch },           { "del_time", &ParamSnapshot::del_time },
    { "del_fb", &ParamSnapshot::del_fb },         { "del_mix", &ParamSnapshot::del_mix },
    { "fx_sync", &ParamSnapshot::fx_sync },       { "rev_time", &ParamSnapshot::rev_time },
    { "rev_size", &ParamSnapshot::rev_size },     { "rev_mix", &ParamSnapshot::rev_mix },
    { "bb_tri", &ParamSnapshot::bb_tri },         { "bb_drive", &ParamSnapshot::bb_drive },
    { "bb_dist", &ParamSnapshot::bb_dist },       { "bb_cstep", &ParamSnapshot::bb_cstep },
    { "sec_lfo", &ParamSnapshot::sec_lfo },       { "sec_vco", &ParamSnapshot::sec_vco },
    { "sec_mixer", &ParamSnapshot::sec_mixer },   { "sec_vcf", &ParamSnapshot::sec_vcf },
    { "sec_vca", &ParamSnapshot::sec_vca },       { "sec_env", &ParamSnapshot::sec_env },
    { "poly", &ParamSnapshot::poly },             { "grit", &ParamSnapshot::grit },
    { "volume", &ParamSnapshot::volume },
};

inline constexpr int kNumParameters = static_cast<int> (sizeof (kSnapshotFields) / sizeof (kSnapshotFields[0]));
static_assert (kNumParameters == 55);

// Host index of a parameter identifier, -1 if there is none.
constexpr int paramIndex (std::string_view id) noexcept
{
    for (int i = 0; i < kNumParameters; ++i)
        if (id == kSnapshotFields[i].id)
            return i;
    return -1;
}
} // namespace quorvex
