#pragma once

#include "VoiceModels.h"
#include "params/ParamSnapshot.h"

namespace quorvex
{
// The controls the voices actually use after the model's own rules and its
// collapsible panel sections have been applied: controls a model lacks read
// 0, and a closed section takes its controls out of play.
struct EffectiveControls
{
    ParamSnapshot values;
    // The VCO section is closed on a model where that fixes the duty (0.47).
    bool pulseDutyFixed = false;
};

inline EffectiveControls applySectionSwitches (const ParamSnapshot& raw) noexcept
{
    EffectiveControls out { raw, false };
    ParamSnapshot& p = out.values;
    const VoiceModel& model = voiceModel (raw.modelIndex());

    if (! model.hasBbControls)
    {
        p.bb_drive = 0.0f;
        p.bb_dist = 0.0f;
        p.bb_cstep = 0.0f;
        p.bb_tri = 0.0f;
    }
    if (! model.filterLfoAndKeyFollow)
    {
        p.vcf_mod = 0.0f;
        p.vcf_kybd = 0.0f;
    }

    // A closed section; a model without the section never closes it.
    const auto closed = [&model] (unsigned section, float v) { return model.hasSection (section) && v < 0.5f; };

    if (closed (section::lfo, raw.sec_lfo))
        p.vco_mod = 0.0f;
    if (closed (section::vco, raw.sec_vco))
    {
        p.pwm_src = 1.0f; // "MAN"
        out.pulseDutyFixed = model.closedVcoFixesDuty;
    }
    if (closed (section::mixer, raw.sec_mixer))
        p.mix_sub = 0.0f;
    if (model.hasSection (section::vcf) && (closed (section::lfo, raw.sec_lfo) || closed (section::vcf, raw.sec_vcf)))
        p.vcf_mod = 0.0f;
    if (closed (section::vcf, raw.sec_vcf))
        p.vcf_kybd = 0.0f;
    if (closed (section::vca, raw.sec_vca))
        p.vca_mode = 1.0f; // "GATE"
    if (closed (section::env, raw.sec_env))
    {
        p.env_a = 0.0f;
        p.env_s = 0.0f;
        p.env_r = 1.0f;
    }
    return out;
}
} // namespace quorvex
