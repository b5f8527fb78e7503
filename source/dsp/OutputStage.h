#pragma once

#include <cmath>

#include "FastMath.h"
#include "VoiceModels.h"

#include "params/ParamSnapshot.h"

// Everything between the filters and the host buffer apart from the effects:
// the per-voice "Vazarov" distortion, the mix-down of the voices (normaliser,
// grit noise floor, soft limiter) and the final gain with its soft knee.
//
// Real-time only.

namespace quorvex
{
// ---- "Vazarov" distortion, per voice between filter and VCA ----------------

struct DistortionSettings
{
    bool on = false;
    float gain = 1.0f;       // 8t + 1
    float normaliser = 1.0f; // 1 / (0.2t + 1)
};

inline DistortionSettings makeDistortionSettings (const ParamSnapshot& p, double /*sampleRate*/ = 0.0) noexcept
{
    DistortionSettings s;
    const bool distortion = voiceModel (p.modelIndex()).hasBbControls;
    const float t = distortion ? p.bb_dist / 10.0f : 0.0f;
    s.on = distortion && t > quorvexdata::distortion::threshold;
    s.gain = quorvexdata::distortion::gainPerAmount * t + 1.0f;
    s.normaliser = 1.0f / (quorvexdata::distortion::normaliserPerAmount * t + 1.0f);
    return s;
}

// The distortion's curve; applied only while `on`, else the signal passes.
inline float distort (float w, const DistortionSettings& s) noexcept
{
    return static_cast<float> (tanhViaExp (static_cast<double> (w), static_cast<double> (s.gain))) * s.normaliser;
}

// ---- Mix-down, once per sample after all voices ------------------------------

struct MixDownSettings
{
    double gritAmplitude = 0.0; // peak of the noise floor
};

inline MixDownSettings makeMixDownSettings (const ParamSnapshot& p, double /*sampleRate*/ = 0.0) noexcept
{
    MixDownSettings s;
    s.gritAmplitude =
        static_cast<double> (p.grit) * quorvexdata::output::gritLevel * quorvexdata::output::gritPeakOverLevel;
    return s;
}

// Soft limiter of the dry signal: linear up to 0.9, never beyond 1.
inline double softLimit (double y) noexcept
{
    namespace c = quorvexdata::output;
    const double m = std::abs (y);
    if (m <= c::limiterKnee)
        return y;
    const double l = c::limiterKnee + c::limiterRange * std::tanh (c::limiterDrive * (m - c::limiterKnee));
    return y < 0.0 ? -l : l;
}

// One output sample from the voice sum.
//   polyNorm     the processor's normaliser state (starts at 1, never reset)
//   voiceSum     sum s of the rendered voices' outputs
//   envSum       sum e of their amplitude-envelope levels, each clamped to [0, 1]
//   noiseUniform r in [0, 1) from the noise generator; the caller draws one
//                every sample, even when the grit amplitude is 0
// Returns the value for channel 0 (and 1).
inline float mixDown (double& polyNorm, float voiceSum, double envSum, float noiseUniform,
                      const MixDownSettings& s) noexcept
{
    // 1 / sqrt(max(e, 1)); exactly 1 for one voice at most.
    const double target = envSum > 1.0 ? 1.0 / std::sqrt (envSum) : 1.0;
    polyNorm += (target - polyNorm) * quorvexdata::output::normaliserSmoothing;
    const double n = (2.0 * static_cast<double> (noiseUniform) - 1.0) * s.gritAmplitude;
    const double y = n + static_cast<double> (voiceSum) * polyNorm;
    return static_cast<float> (softLimit (y));
}

// ---- Final stage, after the effects, on every channel ------------------------

inline float finalStageSample (float x) noexcept
{
    namespace c = quorvexdata::output;
    const double y = c::finalGain * static_cast<double> (x);
    const double m = std::abs (y);
    if (m <= c::finalKnee)
        return static_cast<float> (y);
    const double l = c::finalKnee + std::tanh (c::finalDrive * (m - c::finalKnee)) / c::finalDrive;
    return static_cast<float> (y < 0.0 ? -l : l);
}

inline void applyFinalStage (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = finalStageSample (samples[i]);
}
} // namespace quorvex
