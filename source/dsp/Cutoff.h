#pragma once

#include <cmath>

#include "CalibrationTables.h"
#include "FastMath.h"
#include "VoiceModels.h"
#include "params/ParamSnapshot.h"

// Filter cutoff shared by all three models: the per-block control responses,
// the per-voice per-sample modulation formula and the "Vazarov" cutoff stepper.
//
// Real-time only: everything here is called from the audio thread.

namespace quorvex
{
// Glide frequency at which key follow leaves the cutoff unchanged.
inline constexpr double kKeyFollowRefHz = 65.41;

struct CutoffSettings
{
    double baseCutoff = 0.0; // Hz, the target of the processor's cutoff smoother
    double envDepth = 0.0;   // octaves at full modulation-envelope level
    double lfoDepth = 0.0;   // times 2 L octaves
    double keyFollow = 0.0;  // exponent on glideFreq / 65.41
    bool stepperOn = false;  // "Vazarov" cutoff stepper
    int stepHoldSamples = 0; // samples between re-quantisations
    double stepsPerOctave = 16.0;
};

// Once per block, from the section-switched snapshot (so `vcf_mod`, `vcf_kybd`
// and `bb_cstep` already read 0 where the model or a closed section says so).
inline CutoffSettings makeCutoffSettings (const ParamSnapshot& p, double sampleRate) noexcept
{
    CutoffSettings s;
    const VoiceModel& model = voiceModel (p.modelIndex());
    s.baseCutoff = static_cast<double> (taperCurve (p.vcf_freq, *model.cutoffTaperHz));
    s.envDepth = static_cast<double> (lookupCurve (p.vcf_env, quorvexdata::envModFader, *model.envModOctaves));

    s.lfoDepth = static_cast<double> (p.vcf_mod) / 10.0;
    s.keyFollow = static_cast<double> (p.vcf_kybd) / 10.0;

    const double c = static_cast<double> (p.bb_cstep) / 10.0;
    namespace data = quorvexdata::stepper;
    s.stepperOn = c > data::threshold && model.hasBbControls;
    const double holdTime = data::holdPerAmount * c + data::holdShortest;
    s.stepHoldSamples = static_cast<int> (holdTime * sampleRate); // truncated
    const double spo = data::finestSteps - data::stepsPerAmount * c;
    s.stepsPerOctave = spo > data::coarsestSteps ? spo : data::coarsestSteps;
    return s;
}

// (glideFreq / 65.41)^keyFollow: the key follow of a voice's glide. The
// voices' lanes keep it and recompute it only when the glide or the control
// moves (VoiceLanes::findKeyFactor).
inline double keyFollowFactor (double glideFreq, double keyFollow) noexcept
{
    return std::pow (glideFreq / kKeyFollowRefHz, keyFollow);
}

// Per voice and sample, after the modulation envelope has stepped.
//   cutoffSmoothed  processor's smoothed base cutoff (Hz)
//   lfo             faded LFO value L in [-1, 1]
//   modEnv          modulation-envelope level E
//   accentLevel     smoothed accent A
//   keyFactor       keyFollowFactor of the voice's glideFreq (without vibrato)
inline double voiceCutoff (const CutoffSettings& s, double cutoffSmoothed, double lfo, double modEnv,
                           double accentLevel, double keyFactor) noexcept
{
    // The accent term is single precision; the rest is double.
    const float accentOct = 1.5f * static_cast<float> (modEnv) * static_cast<float> (accentLevel);
    const double octaves = 2.0 * lfo * s.lfoDepth + static_cast<double> (accentOct) + s.envDepth * modEnv;
    // A few octaves either way (L and E are bounded, the depths are
    // faders): well inside exp2InRange's range.
    return cutoffSmoothed * exp2InRange (octaves) * keyFactor;
}

// "Vazarov" cutoff stepper: quantises the cutoff to 1/stepsPerOctave octave
// and holds it for stepHoldSamples. A voice holds a cutoff (0: nothing) and
// counts the samples it sounded since it took it; a stepper that is off
// forgets what it held. The voices' lanes keep both (VoiceLanes::countHold,
// requantiseCutoff); these are the rules.

// Whether a voice whose count has just moved on to `counted` takes a new
// cutoff on this sample: its hold ran out, or it holds nothing. A number (1
// or 0), so that the lanes' loop stays selections.
inline double stepperDue (double counted, double heldCutoff, const CutoffSettings& s) noexcept
{
    const double holding = counted < s.stepHoldSamples ? heldCutoff : 0.0;
    return holding > 0.0 ? 0.0 : 1.0;
}

// The cutoff the stepper takes: on the 1/stepsPerOctave grid, halves rounded
// away from zero.
inline double quantisedCutoff (double cutoff, const CutoffSettings& s) noexcept
{
    const double q = std::log2 (cutoff) * s.stepsPerOctave;
    return std::pow (2.0, std::round (q) / s.stepsPerOctave);
}
} // namespace quorvex
