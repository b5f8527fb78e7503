#pragma once

#include "params/ParamSnapshot.h"

namespace quorvex
{
// The controls the voices actually use after the collapsible panel sections
// have been applied. On "Vazarov" and "TB-303" a closed section takes its
// controls out of play; "MC-202" has no sections.
struct EffectiveControls
{
    ParamSnapshot values;
    // "TB-303" with its VCO section closed plays a fixed 0.47 duty.
    bool pulseDutyFixed = false;
};

inline EffectiveControls applySectionSwitches (const ParamSnapshot& raw) noexcept
{
    EffectiveControls out { raw, false };
    ParamSnapshot& p = out.values;
    const int model = raw.modelIndex();

    if (model != kModelVazarov)
    {
        p.bb_drive = 0.0f;
        p.bb_dist = 0.0f;
        p.bb_cstep = 0.0f;
        p.bb_tri = 0.0f;
    }
    if (model == kModel202)
        return out;

    const auto off = [] (float v) { return v < 0.5f; };

    if (off (raw.sec_lfo))
        p.vco_mod = 0.0f;
    if (off (raw.sec_vco))
    {
        p.pwm_src = 1.0f; // "MAN"
        out.pulseDutyFixed = model == kModel303;
    }
    if (model == kModel303)
    {
        if (off (raw.sec_mixer))
            p.mix_sub = 0.0f;
        if (off (raw.sec_lfo) || off (raw.sec_vcf))
            p.vcf_mod = 0.0f;
        if (off (raw.sec_vcf))
            p.vcf_kybd = 0.0f;
    }
    else // "Vazarov" has no LFO or key follow on its filter at all
    {
        p.vcf_mod = 0.0f;
        p.vcf_kybd = 0.0f;
    }
    if (off (raw.sec_vca))
        p.vca_mode = 1.0f; // "GATE"
    if (off (raw.sec_env))
    {
        p.env_a = 0.0f;
        p.env_s = 0.0f;
        p.env_r = 1.0f;
    }
    return out;
}
} // namespace quorvex
