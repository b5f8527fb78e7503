#pragma once

#include <algorithm>
#include <cmath>

#include "CalibrationTables.h"
#include "Lanes.h"
#include "VoiceModels.h"
#include "params/ParamSnapshot.h"

namespace quorvex
{
// Below this VCA gain a released voice is silent: it stops rendering and
// can be taken for a new note.
inline constexpr double kAudibleGain = 1e-5;

// Per sample and rendered voice, before the oscillators: glides the accent
// amount towards the value the last note-on set.
inline void stepAccent (double& accentLevel, double accentTarget) noexcept
{
    accentLevel += (accentTarget - accentLevel) * quorvexdata::vca::accentSmoothing;
}

struct VcaSettings
{
    double accentFactor = 0.6; // how strongly accent lifts the gain, per model
    double outputScale = 0.0;  // volume / 10 * 0.7 * model trim
};

// `p` is the section-switched snapshot. The VCA needs no block-level rate;
// the parameter keeps all the settings factories alike.
inline VcaSettings makeVcaSettings (const ParamSnapshot& p, double /*sampleRate*/ = 0.0) noexcept
{
    const VoiceModel& model = voiceModel (p.modelIndex());
    VcaSettings s;
    s.accentFactor = model.vcaAccentFactor;
    s.outputScale = static_cast<double> (p.volume) / 10.0 * quorvexdata::vca::level * model.trim;
    return s;
}

struct VcaOutput
{
    float output = 0.0f;
    // 1 when the filter produced a non-finite sample: output is 0 and the
    // caller must clear the voice's filter lane. A number rather than a
    // flag, so that voices in vector lanes carry it like their samples.
    double nonFinite = 0.0;
};

// Per sample and rendered voice, last in the chain (after the filter and the
// "Vazarov" distortion). `ampEnvValue` is this sample's amplitude envelope.
inline VcaOutput stepVca (double& vcaGain, float filterOut, double accentLevel, double ampEnvValue,
                          const VcaSettings& s) noexcept
{
    const double env = static_cast<double> (static_cast<float> (ampEnvValue));
    const double target = (s.accentFactor * accentLevel * quorvexdata::vca::accentBoost + 1.0) * env * s.outputScale;
    vcaGain += (target - vcaGain) * quorvexdata::vca::gainSmoothing;

    // A poisoned gain would never smooth back; it restarts from silence.
    // (Such a gain always makes the output non-finite too.) Tested on the
    // gain alone, so that the next sample's gain does not wait for this
    // sample's output. Selections, no branches: the voices' lanes vectorise.
    const float output = filterOut * static_cast<float> (vcaGain);
    const bool nonFinite = ! isFiniteValue (static_cast<double> (output));
    vcaGain = isFiniteValue (vcaGain) ? vcaGain : 0.0;
    return { nonFinite ? 0.0f : output, nonFinite ? 1.0 : 0.0 };
}

// The voice's share of the output normaliser.
inline double normaliserLevel (double ampEnvValue) noexcept { return lesser (greater (ampEnvValue, 0.0), 1.0); }
} // namespace quorvex
