/*
 * Tests the oscillator pieces by rebuilding one voice sample from them. The steps are the phase
 * increment, polyBLEP, the saw, and a pulse picked by the model's PulseShape. Then comes either
 * the triangle and drive on models with hasBbControls, or the sub on the others, and last both
 * phases advance. render repeats this from zeroed phases, and the checks read pitch, duty and
 * harmonics from the output itself. The portamento tests call portamentoTime and glideCoefficient
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "Oscillator.h"

using quorvex::OscillatorSettings;
using quorvex::ParamSnapshot;

namespace
{
// A voice's two phase accumulators.
struct OscPhases
{
    double phase = 0.0;
    double subPhase = 0.0;
};

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// The fields are listed in the order the brace initialisers below fill them: model, saw, pulse,
// sub, sub type, triangle, drive.
struct Mix
{
    int model = quorvex::kModel202;
    float saw = 0.0f;
    float sqr = 0.0f;
    float sub = 0.0f;
    float subType = 0.0f;
    float tri = 0.0f;
    float drive = 0.0f;
};

OscillatorSettings settingsFor (const Mix& m)
{
    ParamSnapshot p;
    p.model = static_cast<float> (m.model);
    p.mix_saw = m.saw;
    p.mix_sqr = m.sqr;
    p.mix_sub = m.sub;
    p.sub_type = m.subType;
    p.bb_tri = m.tri;
    p.bb_drive = m.drive;
    return quorvex::makeOscillatorSettings (p, kRate);
}

// One sample of the settings' model from the oscillator's pieces, in the
// order the voice engine runs them.
float oscillatorSample (OscPhases& ph, int model, const OscillatorSettings& s, double freq, double pulseWidth,
                        double vibrato)
{
    const quorvex::VoiceModel& m = quorvex::voiceModel (model);
    const double t = ph.phase;
    // At 480 Hz with vibrato 1, dt is 480 / 48000 = 0.01 of a cycle per sample. Vibrato multiplies
    // the frequency, as the glide-times-vibrato test shows.
    const double dt = quorvex::phaseIncrement (freq, vibrato, 1.0 / kRate);
    const double invDt = 1.0 / dt;
    const double rise = quorvex::polyBLEP (t, dt, invDt);
    const double saw = quorvex::sawWave (t, rise);
    double sum = saw * s.sawLevel;
    if (s.pulseLevel != 0.0)
    {
        using quorvex::PulseShape;
        const double pulse = m.pulse == PulseShape::shaped303
            ? quorvex::pulseWave<PulseShape::shaped303> (t, pulseWidth, rise, saw, dt, invDt, s)
            : m.pulse == PulseShape::plain
            ? quorvex::pulseWave<PulseShape::plain> (t, pulseWidth, rise, saw, dt, invDt, s)
            : quorvex::pulseWave<PulseShape::inverted> (t, pulseWidth, rise, saw, dt, invDt, s);
        sum += pulse * s.pulseLevel;
    }
    // The sum is rounded to float here, before the triangle, drive or sub is added, and the
    // exact-equality checks compare against samples built this way.
    auto mix = static_cast<float> (sum);
    // A model with hasBbControls never gets the sub. That is why the Vazarov case with sub 10 in
    // the zero-mix test stays silent.
    if (m.hasBbControls)
    {
        mix = static_cast<float> (static_cast<double> (mix) + quorvex::triangleWave (t) * s.triLevel);
        if (s.driveOn)
            mix = quorvex::driveOscillator (mix, s);
    }
    else if (m.hasSub && s.subLevel != 0.0)
    {
        mix =
            static_cast<float> (static_cast<double> (mix) + quorvex::subWave (ph.subPhase, dt, invDt, s) * s.subLevel);
    }
    // The phases advance only after the sample is formed from the current phase. The sub runs at
    // dt × subRatio, for example 0.01 × 0.25 = 0.0025 for the divide-by-four sub.
    ph.phase = quorvex::advancePhase (t, dt);
    ph.subPhase = quorvex::advancePhase (ph.subPhase, dt * s.subRatio);
    return mix;
}

std::vector<float> render (const Mix& m, double freq, int samples, double pulseWidth = 0.5, double vibrato = 1.0)
{
    const auto s = settingsFor (m);
    OscPhases ph;
    std::vector<float> out (static_cast<size_t> (samples));
    for (auto& x : out)
        x = oscillatorSample (ph, m.model, s, freq, pulseWidth, vibrato);
    return out;
}

// Amplitude of the sine component at `freq` over a whole number of cycles.
double harmonicAmplitude (const std::vector<float>& x, double freq)
{
    std::complex<double> acc;
    for (size_t n = 0; n < x.size(); ++n)
        acc += static_cast<double> (x[n]) * std::polar (1.0, -2.0 * kPi * freq * static_cast<double> (n) / kRate);
    // The loop correlates the signal with a complex exponential at freq. 2|sum|/N is that sine's
    // amplitude when the buffer holds whole cycles, as 48000 samples at 200 Hz holds exactly 200.
    return 2.0 * std::abs (acc) / static_cast<double> (x.size());
}

int risingZeroCrossings (const std::vector<float>& x)
{
    int count = 0;
    for (size_t n = 1; n < x.size(); ++n)
        if (x[n - 1] <= 0.0f && x[n] > 0.0f)
            ++count;
    return count;
}
} // namespace

TEST (Oscillator, PolyBlepCorrectsTwoSamplesAroundTheStep)
{
    struct Case
    {
        double t, dt, expected;
    };
    // With dt 0.01 the correction is −1 at the step and −0.25 half a sample after it (2 × 0.5 −
    // 0.25 − 1). It is +0.25 half a sample before the step, and 0 once more than dt from the wrap.
    const Case cases[] = {
        { 0.0, 0.01, -1.0 }, { 0.005, 0.01, -0.25 }, { 0.995, 0.01, 0.25 },
        { 0.5, 0.01, 0.0 },  { 0.011, 0.01, 0.0 },   { 0.989, 0.01, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (quorvex::polyBLEP (c.t, c.dt, 1.0 / c.dt), c.expected, 1e-12) << "t " << c.t;
}

TEST (Oscillator, MixIsExactlyZeroWithLevelsAtZero)
{
    const Mix cases[] = {
        { quorvex::kModel202, 0, 0, 0, 0, 0, 0 },
        { quorvex::kModel303, 0, 0, 0, 2, 0, 0 },
        { quorvex::kModelVazarov, 0, 0, 0, 0, 0, 0 },
        // The drive stage maps 0 to 0, and the sub is not used on this model.
        { quorvex::kModelVazarov, 0, 0, 10, 1, 0, 10 },
    };
    for (const auto& m : cases)
    {
        const auto out = render (m, 217.0, 4000, 0.3, 1.03);
        for (float x : out)
            ASSERT_EQ (x, 0.0f) << "model " << m.model;
    }
}

TEST (Oscillator, SubOscillatorDutyAndOctaveFromOutput)
{
    struct Case
    {
        int model;
        float subType;
        double divider;
        double duty;
    };
    const Case cases[] = {
        { quorvex::kModel202, 0.0f, 2.0, 0.497 },
        { quorvex::kModel202, 1.0f, 4.0, 0.497 },
        { quorvex::kModel202, 2.0f, 4.0, 0.25 },
        { quorvex::kModel303, 2.0f, 4.0, 0.25 },
    };
    for (const auto& c : cases)
    {
        // The note is chosen so that the sub lands on 25 Hz (1920 samples).
        const double note = 25.0 * c.divider;
        // 96000 samples at 25 Hz hold exactly 50 sub cycles, so the share of positive samples
        // measures the duty with no partial cycle.
        const auto out = render ({ c.model, 0, 0, 10, c.subType, 0, 0 }, note, 96000);

        int high = 0;
        for (float x : out)
            high += x > 0.0f ? 1 : 0;
        EXPECT_NEAR (high / 96000.0, c.duty, 0.001) << "sub_type " << c.subType;

        // Two seconds at 25 Hz: 50 cycles, i.e. the note divided by `divider`.
        EXPECT_NEAR (risingZeroCrossings (out), 2.0 * note / c.divider, 1.0) << "sub_type " << c.subType;
    }
}

TEST (Oscillator, Mc202PulseIsInverted)
{
    const Mix pulseOnly202 { quorvex::kModel202, 0, 10, 0, 0, 0, 0 };
    const Mix pulseOnlyVaz { quorvex::kModelVazarov, 0, 10, 0, 0, 0, 0 };
    const auto a = render (pulseOnly202, 100.0, 4800, 0.4);
    const auto b = render (pulseOnlyVaz, 100.0, 4800, 0.4);
    // Here the two models differ only in pulse polarity, so each sample of one is the exact
    // negative of the other.
    for (size_t n = 0; n < a.size(); ++n)
        ASSERT_EQ (a[n], -b[n]) << n;

    // While the phase is below the width the plain pulse is high; "MC-202"
    // plays it low. "TB-303" shapes it but keeps the polarity.
    const auto c = render ({ quorvex::kModel303, 0, 10, 0, 0, 0, 0 }, 100.0, 480, 0.4);
    // Sample 100 sits at phase 100 × 100 / 48000 ≈ 0.21, below the 0.4 width.
    EXPECT_LT (a[100], -0.9f);
    EXPECT_GT (b[100], 0.9f);
    EXPECT_GT (c[100], 0.2f);
}

TEST (Oscillator, SawLeaksIntoPulseEvenAtZeroSawLevel)
{
    // A 50% pulse has no even harmonics, so the second harmonic is the leak:
    // 0.037672978 times the saw's 1/pi.
    const double expected = 0.037672978 / kPi;
    for (int model : { quorvex::kModel202, quorvex::kModelVazarov })
    {
        // 100 Hz over 48000 samples is exactly 100 cycles, so the 200 Hz bin covers whole cycles.
        // The tolerance is 2% relative.
        const auto out = render ({ model, 0, 10, 0, 0, 0, 0 }, 100.0, 48000, 0.5);
        EXPECT_NEAR (harmonicAmplitude (out, 200.0), expected, expected * 0.02) << "model " << model;
    }
}

TEST (Oscillator, FrequencyIsGlideTimesVibrato)
{
    struct Case
    {
        double glide, vibrato, expectedHz;
    };
    const Case cases[] = { { 110.0, 1.0, 110.0 }, { 110.0, 2.0, 220.0 }, { 440.0, 0.5, 220.0 }, { 100.0, 1.5, 150.0 } };
    for (const auto& c : cases)
    {
        // Saw only: its ramp crosses zero upwards once per cycle.
        const auto out = render ({ quorvex::kModelVazarov, 10, 0, 0, 0, 0, 0 }, c.glide, 48000, 0.5, c.vibrato);
        EXPECT_NEAR (risingZeroCrossings (out), c.expectedHz, 1.0) << c.glide << " x " << c.vibrato;
    }
}

TEST (Oscillator, RendersCurrentPhaseThenAdvances)
{
    const auto s = settingsFor ({ quorvex::kModel202, 0, 0, 10, 1, 0, 0 });
    OscPhases ph;
    ph.phase = 0.3;
    ph.subPhase = 0.1; // below the 0.497 width, away from the edges: sub = +1
    const float first = oscillatorSample (ph, quorvex::kModel202, s, 480.0, 0.5, 1.0);
    // dt is 0.01 and sub_type 1 moves the sub at a quarter of that, hence 0.31 and 0.1025. The saw
    // and pulse levels are 0, so the sample is the sub alone at +1.
    EXPECT_EQ (first, 1.0f);
    EXPECT_NEAR (ph.phase, 0.31, 1e-12);
    EXPECT_NEAR (ph.subPhase, 0.1025, 1e-12);

    // Wraps stay in [0, 1).
    ph.phase = 0.995;
    ph.subPhase = 0.999;
    oscillatorSample (ph, quorvex::kModel202, s, 480.0, 0.5, 1.0);
    // 0.995 + 0.01 and 0.999 + 0.0025 each drop one whole cycle, giving 0.005 and 0.0015.
    EXPECT_NEAR (ph.phase, 0.005, 1e-12);
    EXPECT_NEAR (ph.subPhase, 0.0015, 1e-12);
}

TEST (Oscillator, VazarovTriangleAndDrivePeaks)
{
    struct Case
    {
        float drive;
        double peak;
    };
    // The shaped triangle peaks at 0.92 + 0.05 = 0.97; the drive maps it to
    // tanh(0.97 (4d + 1)) / (0.4d + 1).
    const Case cases[] = {
        { 0.0f, 0.97 },
        { 2.5f, std::tanh (0.97 * 2.0) / 1.1 },
        { 10.0f, std::tanh (0.97 * 5.0) / 1.4 },
    };
    // The cases take d = bb_drive / 10, so 2.5 gives 4d + 1 = 2 and 0.4d + 1 = 1.1. 4800 samples
    // at 100 Hz is ten cycles, and lo and hi start at 0, so both symmetric peaks are found.
    for (const auto& c : cases)
    {
        const auto out = render ({ quorvex::kModelVazarov, 0, 0, 0, 0, 10, c.drive }, 100.0, 4800);
        float lo = 0.0f, hi = 0.0f;
        for (float x : out)
        {
            lo = std::min (lo, x);
            hi = std::max (hi, x);
        }
        EXPECT_NEAR (hi, c.peak, 1e-4) << "drive " << c.drive;
        EXPECT_NEAR (lo, -c.peak, 1e-4) << "drive " << c.drive;
    }
}

TEST (Portamento, TimeCurveHoldsAtEnds)
{
    struct Case
    {
        float porta;
        double seconds;
    };
    // Settings 0 and 2 both give 0.04 s, and 8 and 10 both give 0.58 s, so the curve is flat at
    // both ends.
    const Case cases[] = { { 0.0f, 0.04 }, { 2.0f, 0.04 }, { 3.5f, 0.09 },
                           { 5.0f, 0.14 }, { 8.0f, 0.58 }, { 10.0f, 0.58 } };
    for (const auto& c : cases)
        EXPECT_NEAR (quorvex::portamentoTime (c.porta), c.seconds, 1e-6) << "porta " << c.porta;
}

TEST (Portamento, GlideCoefficientTimeConstant)
{
    struct Case
    {
        double seconds;
        double tau;
    };
    // Shorter than 5 ms glides are stretched to 5 ms.
    const Case cases[] = { { 0.14, 0.14 }, { 0.06, 0.06 }, { 0.002, 0.005 }, { 0.0, 0.005 } };
    for (const auto& c : cases)
    {
        const double coef = quorvex::glideCoefficient (c.seconds, kRate);
        double freq = 0.0;
        int n = 0;
        // This runs a one-pole step toward 1 until it passes 1 − 1/e, the level reached after one
        // time constant. Taking n − 0.5 samples places the crossing mid-step, within one sample of
        // tau.
        while (freq < 1.0 - std::exp (-1.0))
        {
            freq += (1.0 - freq) * coef;
            ++n;
        }
        EXPECT_NEAR ((n - 0.5) / kRate, c.tau, 1.0 / kRate) << "t " << c.seconds;
    }
}

// The "TB-303" pulse shaper subtracts its offset through the tanh it shapes
// with: zero in gives exactly zero out, and the rest follows
// (tanh(2.4 (p + 0.3)) - tanh(0.72)) 0.82.
TEST (Oscillator, PulseShaperOf303KeepsZeroAtZero)
{
    const auto s = settingsFor ({ quorvex::kModel303, 0, 10, 0, 0, 0, 0 });
    // EXPECT_EQ rather than NEAR, because the offset is tanh(2.4 × 0.3) = tanh(0.72), so zero
    // input must cancel exactly.
    EXPECT_EQ (quorvex::shapePulse303 (0.0, s.shape303Offset), 0.0);
    for (const double p : { -1.0, -0.5, 0.25, 1.0 })
        EXPECT_NEAR (quorvex::shapePulse303 (p, s.shape303Offset),
                     (std::tanh (2.4 * (p + 0.3)) - std::tanh (0.72)) * 0.82, 1e-9)
            << p;
}
