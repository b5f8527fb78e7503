#pragma once

#include <cmath>

// Measured control responses of the three voice models. Every curve is a few
// breakpoints read off the original hardware; the DSP looks them up with
// lookupCurve (piecewise linear) or taperCurve (geometric, for cutoffs).
// All tables are constant and read only on the audio thread.
//
// Which model uses which table, and the models' other facts, are in their
// records (VoiceModels.h).

namespace quorvexdata
{
// Portamento time in seconds over the `porta` fader.
inline constexpr float portaFader[3] = { 2.0f, 5.0f, 8.0f };
inline constexpr float portaS[3] = { 0.04f, 0.14f, 0.58f };

// Manual pulse duty over the `pwm` fader.
inline constexpr float pwFaderX[7] = { 0.0f, 1.0f, 3.0f, 5.0f, 7.0f, 9.0f, 10.0f };
inline constexpr float pwDutyX[7] = { 0.545f, 0.506f, 0.431f, 0.335f, 0.222f, 0.138f, 0.055f };

// Envelope-to-cutoff depth in octaves over the `vcf_env` fader.
inline constexpr float envModFader[5] = { 0.0f, 2.0f, 5.0f, 8.0f, 10.0f };
inline constexpr float envModOct[5] = { 0.1f, 0.16f, 0.95f, 5.4f, 5.4f };
inline constexpr float envModOctBB[5] = { 0.4f, 1.0f, 2.0f, 3.2f, 4.0f };
inline constexpr float envModOct303[5] = { 0.5f, 1.2f, 2.4f, 3.8f, 4.6f };

// Cutoff in Hz at `vcf_freq` = 0, 1, ..., 10.
inline constexpr float cutoffTaperHz[11] = { 7.0f,   7.0f,   10.6f,   20.0f,   34.5f,   53.0f,
                                             219.0f, 592.9f, 1568.3f, 4196.8f, 11230.9f };
inline constexpr float taperBB[11] = { 121.6f, 123.8f, 155.4f,  184.8f,  277.1f, 422.9f,
                                       518.7f, 777.1f, 1341.5f, 1504.6f, 1671.8f };
inline constexpr float taper303[11] = { 72.0f,  76.0f,  84.0f,   95.0f,   110.0f, 160.0f,
                                        340.0f, 700.0f, 1250.0f, 1850.0f, 2400.0f };

// Saturation drive and output trim over rf.
inline constexpr float satDrive[6] = { 1.0f, 3.5f, 9.0f, 14.0f, 18.0f, 22.0f };
inline constexpr float satTrim[6] = { 1.0f, 0.6f, 0.38f, 0.3f, 0.27f, 0.26f };

// Attack rise (before its 0.45 factor) and decay time constant, in seconds,
// over the `env_a` / `env_d` faders.
inline constexpr float decFader[4] = { 0.0f, 3.0f, 7.0f, 10.0f };
inline constexpr float atkRise[4] = { 0.011f, 0.061f, 0.49f, 0.916f };
inline constexpr float decTau[4] = { 0.01f, 0.08f, 1.0f, 2.05f };

// Resonance peak gain and bass loss in dB over rf, for the three-pole filter.
inline constexpr float resPk303[6] = { 0.0f, 0.0f, 7.4f, 16.4f, 22.9f, 24.0f };
inline constexpr float resPkBB[6] = { 0.0f, 3.7f, 11.1f, 17.4f, 24.0f, 30.7f };
inline constexpr float resBass303[6] = { 0.0f, 0.0f, -2.0f, -4.0f, -5.0f, -5.5f };
inline constexpr float resBassBB[6] = { 0.0f, -3.4f, -8.9f, -10.4f, -11.5f, -11.8f };

// Ladder resonance of the "MC-202" filter over rf.
inline constexpr float resPeakDb[6] = { 0.0f, 0.6f, 1.5f, 2.2f, 4.0f, 6.2f };

// Breakpoints shared by the saturation and resonance tables above.
inline constexpr float rf[6] = { 0.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f };

// Synced note lengths in quarter notes, shortest first (LFO, delay, reverb).
inline constexpr double kSyncDivQ[11] = { 1.0 / 8.0, 1.0 / 6.0, 1.0 / 4.0, 1.0 / 3.0, 3.0 / 8.0, 1.0 / 2.0,
                                          2.0 / 3.0, 3.0 / 4.0, 1.0,       2.0,       4.0 };
// Their names as the editor shows them.
inline constexpr const char* kSyncDivLabels[11] = { "1/32", "1/16T", "1/16", "1/8T", "1/16.", "1/8",
                                                    "1/4T", "1/8.",  "1/4",  "1/2",  "1/1" };
} // namespace quorvexdata

namespace quorvex
{
// Piecewise-linear lookup; the end values hold outside the breakpoints.
// Compares and returns in single precision.
template <int N>
inline float lookupCurve (float x, const float (&xs)[N], const float (&ys)[N]) noexcept
{
    static_assert (N >= 2);
    if (x <= xs[0])
        return ys[0];
    if (x >= xs[N - 1])
        return ys[N - 1];
    int i = 1;
    while (i < N - 1 && x > xs[i])
        ++i;
    return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
}

// Geometric interpolation over an 11-point cutoff table for a fader in [0, 10]:
// equal fader steps give equal frequency ratios between neighbouring points.
inline float taperCurve (float x, const float (&table)[11]) noexcept
{
    int i = static_cast<int> (x); // truncation toward zero
    i = i < 0 ? 0 : (i > 9 ? 9 : i);
    return table[i] * std::pow (table[i + 1] / table[i], x - static_cast<float> (i));
}
} // namespace quorvex
