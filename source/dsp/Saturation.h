#pragma once

#include "CalibrationTables.h"
#include "ParamSnapshot.h"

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

// One sample, before the delay. k is the smoothed saturation amount (0..1).
inline float saturate (float x, float k) noexcept
{
    if (! (k > 0.001f))
        return x;

    const float p = 10.0f * k;
    float drive, trim;
    if (p <= 0.0f)
    {
        drive = 1.0f;
        trim = 1.0f;
    }
    else if (p >= 10.0f)
    {
        drive = 22.0f;
        trim = 0.26f;
    }
    else
    {
        drive = lookupCurve (p, quorvexdata::rf, quorvexdata::satDrive);
        trim = lookupCurve (p, quorvexdata::rf, quorvexdata::satTrim);
    }

    float c = drive * x;
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    const float y = (c - c * c * c / 3.0f) * 1.5f * trim;
    return x + (y - x) * k;
}
} // namespace quorvex
