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

// ---- The kernels' constants, by stage -----------------------------------------
// A shaper is tanh(drive x) times its level.

// Filters' common limits: tuned frequencies stay within [lowest, top x fs].
inline constexpr double filterTop = 0.45;
inline constexpr double lowestCutoffHz = 5.0;
inline constexpr double lowestPeakHz = 20.0;

// "MC-202" ladder (Filter202.h).
namespace ladder
{
inline constexpr double preDrive = 1.25, preLevel = 0.8;
inline constexpr double inputDrive = 1.3, inputLevel = 1.05; // u0 = tanh(1.3 x1) / 1.3 x 1.05
inline constexpr double feedbackDrive = 0.8;
inline constexpr double outputDrive = 1.1, outputLevel = 0.909;
inline constexpr double accentResonance = 2.0;  // r = 2 A + `vcf_res`
inline constexpr double maxResonance = 9.6;     // just below runaway feedback
inline constexpr double fullPeakDb = 6.2;       // resPeakDb at r = 10 ...
inline constexpr double fullFeedback = 2.2;     // ... is this feedback
inline constexpr double steepFrom = 9.0;        // above it the feedback rises toward
inline constexpr double selfOscillation = 4.05; // this at r = 10
} // namespace ladder

// Three-pole filter (Filter303.h); the voicings' own values are in their types.
namespace threePole
{
inline constexpr double inputDrive = 1.7, inputLevel = 1.12; // u = tanh(1.7 x) / 1.7 x 1.12
inline constexpr double lowpassDrive = 1.2, lowpassLevel = 0.833;
inline constexpr double accentCutoffBase = 0.2, accentCutoffPerRes = 0.045; // fc x (1 + A (0.2 + 0.045 res))
inline constexpr double peakOctavesPerRes = 0.22;                           // peak over fc: 2^(0.22 res)
inline constexpr double qPerRes = 0.6;
inline constexpr double accentDarkening = 0.1; // darkening voicing: fc x (1 - 0.1 A)
inline constexpr double darkPeakRatio = 2.5;   // and its peak at 2.5 fc
inline constexpr double bassLossRatio = 0.35;  // the bass loss's low-pass at 0.35 x the peak
inline constexpr double highPassHz = 55.0;
} // namespace threePole

// Oscillators (Oscillator.h).
namespace osc
{
inline constexpr double sawLeak = 0.037672978; // saw bleeding into the pulse channel, every model
inline constexpr double pulse303Bias = 0.3, pulse303Drive = 2.4, pulse303Level = 0.82;
inline constexpr double subWidth = 0.497, subWidthNarrow = 0.25; // "2 Oct 25%"
inline constexpr double triangleLinear = 0.92, triangleCubic = 0.05;
inline constexpr double driveGainPerDrive = 4.0, driveScalePerDrive = 0.4; // 4 d + 1, 1 / (0.4 d + 1)
inline constexpr double driveThreshold = 0.001;
} // namespace osc

// VCA, the "Vazarov" distortion and the output (Vca.h, OutputStage.h).
namespace vca
{
inline constexpr double accentSmoothing = 0.007, gainSmoothing = 0.03;
inline constexpr double accentBoost = 1.66; // (f A 1.66 + 1) x envelope
inline constexpr double level = 0.7;        // volume / 10 x 0.7 x trim
} // namespace vca
namespace distortion
{
inline constexpr float gainPerAmount = 8.0f, normaliserPerAmount = 0.2f; // 8 t + 1, 1 / (0.2 t + 1)
inline constexpr float threshold = 0.001f;
} // namespace distortion
namespace output
{
inline constexpr double gritLevel = 0.00012589252, gritPeakOverLevel = 3.0; // -78 dB, peaks 3 times that
inline constexpr double normaliserSmoothing = 0.002;
inline constexpr double limiterKnee = 0.9, limiterRange = 0.1, limiterDrive = 2.0;
inline constexpr double finalGain = 0.84, finalKnee = 0.8, finalDrive = 2.5;
} // namespace output

// LFO and pulse width (Lfo.h, SharedModulation.h).
namespace lfo
{
inline constexpr double longestDelay = 2.5; // seconds at `lfo_delay` 10: 2.5 x (fader / 10)^2
// Vibrato depth in semitones at full swing: (m / 10 + 0.5) x slope, the
// slope 1.15 up to m = 5, rising from 2.3 by 9.7 over 5..10 (halved), 6 at 10.
inline constexpr double vibratoLowSlope = 1.15, vibratoSlopeFrom = 2.3, vibratoSlopeRise = 9.7;
inline constexpr double vibratoFullSlope = 6.0;
inline constexpr double fixedDuty = 0.47;   // "TB-303" with its VCO section closed
inline constexpr double dutyAtZero = 0.545; // `pwm` at 0
inline constexpr double widthDepth = 0.47;  // LFO or envelope pulse-width depth at `pwm` 10
inline constexpr double cutoffSmoothing = 0.0005;
} // namespace lfo

// Envelopes (Env.h), times in seconds.
namespace env
{
inline constexpr double gateAttack = 0.0015, gateDecay = 3.5, gateRelease = 0.005; // the gate shape
inline constexpr double attackAtZero = 0.00495, attackAtTen = 0.4122;
inline constexpr double attackPerRise = 0.45; // attack time over the atkRise table
inline constexpr double decayAtZero = 0.01, decayAtTen = 2.05;
// base^((r - 5) / 5) x level / divisor, fitted in single precision
inline constexpr float releaseBase = 6.1224494f, releaseLevel = 0.539f, releaseDivisor = 4.6f;
inline constexpr double shortestAttack = 0.0045, shortestDecay = 0.005, shortestRelease = 0.02;
inline constexpr float snapBelow = 0.05f;    // `env_a` below this ...
inline constexpr double snapAttack = 0.0005; // ... snaps the filter envelope open
inline constexpr double attackTarget = 1.02; // aims above 1, so it arrives in finite time
inline constexpr double releaseFloor = 1e-5, settleBand = 1e-4;
} // namespace env

// "Vazarov" cutoff stepper (Cutoff.h), over c = `bb_cstep` / 10.
namespace stepper
{
inline constexpr double threshold = 0.01;
inline constexpr double holdPerAmount = 0.036, holdShortest = 0.002; // seconds: 0.036 c + 0.002
inline constexpr double finestSteps = 16.0, stepsPerAmount = 14.0;   // per octave: 16 - 14 c ...
inline constexpr double coarsestSteps = 1.5;                         // ... at least 1.5
} // namespace stepper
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
