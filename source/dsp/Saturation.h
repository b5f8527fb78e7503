#pragma once

#include <cmath>

#include "CalibrationTables.h"
#include "params/ParamSnapshot.h"

// Saturation of the effects chain: a driven cubic soft clipper with a
// calibrated drive and output trim, blended in by the smoothed amount.
//
// Real-time only.

namespace quorvex
{
struct SaturationSettings
{
    float target = 0.0f; // amount the processor's smoother moves toward, 0..1
};

inline SaturationSettings makeSaturationSettings (const ParamSnapshot& p, double /*sampleRate*/ = 0.0) noexcept
{
    SaturationSettings s;
    s.target = ParamSnapshot::isOn (p.fx_on) ? p.satch / 10.0f : 0.0f;
    return s;
}

// The calibrated drive and output trim for a saturation amount k (0..1).
struct SaturationCurve
{
    float drive = 1.0f;
    float trim = 1.0f;

    explicit SaturationCurve (float k) noexcept
    {
        const float p = 10.0f * k;
        if (p >= 10.0f)
        {
            drive = 22.0f;
            trim = 0.26f;
        }
        else if (p > 0.0f)
        {
            drive = lookupCurve (p, quorvexdata::rf, quorvexdata::satDrive);
            trim = lookupCurve (p, quorvexdata::rf, quorvexdata::satTrim);
        }
    }
};

// One sample, before the delay, with the curve for k.
inline float saturate (float x, float k, const SaturationCurve& curve) noexcept
{
    if (! (k > 0.001f))
        return x;
    float c = curve.drive * x;
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    const float y = (c - c * c * c / 3.0f) * 1.5f * curve.trim;
    return x + (y - x) * k;
}

// One sample, before the delay. k is the smoothed saturation amount (0..1).
inline float saturate (float x, float k) noexcept { return saturate (x, k, SaturationCurve (k)); }

// Keeps the curve of the last amount: the smoothed amount settles and then
// stays put, so the two lookups run only while it moves.
struct Saturator
{
    float amount = std::nanf ("");
    SaturationCurve curve { 0.0f };

    float operator() (float x, float k) noexcept
    {
        if (k != amount)
        {
            amount = k;
            curve = SaturationCurve (k);
        }
        return saturate (x, k, curve);
    }
};
} // namespace quorvex
