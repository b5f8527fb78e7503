#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE__)
 #include <pmmintrin.h>
 #include <xmmintrin.h>
#endif

#include "Env.h"
#include "VoiceLanes.h"
#include "SectionSwitches.h"

using quorvex::ParamSnapshot;

namespace
{
// An envelope's stage and level, as a voice's lane keeps them.
struct EnvStage
{
    static constexpr std::int32_t kIdle = quorvex::kEnvIdle;
    static constexpr std::int32_t kAttack = quorvex::kEnvAttack;
    static constexpr std::int32_t kDecay = quorvex::kEnvDecay;
    static constexpr std::int32_t kSustain = quorvex::kEnvSustain;
    static constexpr std::int32_t kRelease = quorvex::kEnvRelease;

    std::int32_t state = kIdle;
    double value = 0.0;

    // Keeps the level: a retrigger rises from wherever the envelope is.
    void trigger() noexcept { state = kAttack; }
    void release() noexcept { state = kRelease; }
    bool isIdle() const noexcept { return state == kIdle; }
};

// One envelope with its own coefficients, as the tests step it.
struct Env : EnvStage
{
    double sampleRate = 48000.0;
    quorvex::EnvCoefs coefs;
    bool gate = false; // the gate shape, for setup()

    // Recomputes coefficients and sustain for the current gate flag; state
    // and level carry on, so control changes reach sounding notes.
    void setup (float a, float d, float s, float r, double rate) noexcept
    {
        sampleRate = rate;
        coefs = quorvex::makeEnvCoefs (a, d, s, r, gate, rate);
    }

    double step() noexcept { return quorvex::stepEnvelope (state, value, coefs); }
};

constexpr double kRate = 48000.0;

// Runs the envelope until pred holds; returns the number of steps taken.
template <typename Pred>
int stepsUntil (Env& e, Pred pred, int limit = 2000000)
{
    int n = 0;
    while (! pred (e) && n < limit)
    {
        e.step();
        ++n;
    }
    return n;
}

// From 0, the attack reaches 1 after tau * ln(51) seconds (it aims at 1.02).
double measuredAttackTau (Env e)
{
    e.value = 0.0;
    e.trigger();
    const int n = stepsUntil (e, [] (const Env& x) { return x.state != Env::kAttack; });
    return (n - 0.5) / (kRate * std::log (51.0)); // mid-sample estimate
}

// Time constant of the fall from 1 towards `floor` in the given state.
double measuredFallTau (Env e, std::int32_t state, double floor)
{
    e.value = 1.0;
    e.state = state;
    const double mark = floor + (1.0 - floor) * std::exp (-1.0);
    const int n = stepsUntil (e, [mark] (const Env& x) { return x.value < mark; });
    return (n - 0.5) / kRate; // mid-sample estimate
}

Env makeEnv (float a, float d, float s, float r, bool gate = false)
{
    Env e;
    e.gate = gate;
    e.setup (a, d, s, r, kRate);
    return e;
}

ParamSnapshot snapshot (int model, float vcaMode, float a, float d, float s, float r)
{
    ParamSnapshot p;
    p.model = static_cast<float> (model);
    p.vca_mode = vcaMode;
    p.env_a = a;
    p.env_d = d;
    p.env_s = s;
    p.env_r = r;
    return p;
}

// A voice's two envelopes as the block's settings step them.
void applyEnvSettings (Env& amp, Env& mod, const quorvex::EnvSettings& s)
{
    amp.gate = s.gateMode;
    amp.coefs = s.amp;
    mod.gate = false;
    mod.coefs = s.mod;
}

void setupVoiceEnvelopes (Env& amp, Env& mod, const ParamSnapshot& p, double rate)
{
    applyEnvSettings (amp, mod, quorvex::makeEnvSettings (p, rate));
}

constexpr double kOneSample = 1.0 / kRate;

// The audio thread runs with denormals flushed to zero; so does this test.
struct FlushDenormals
{
#if defined(__SSE__)
    unsigned int saved = _mm_getcsr();
    FlushDenormals()
    {
        _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
        _MM_SET_DENORMALS_ZERO_MODE (_MM_DENORMALS_ZERO_ON);
    }
    ~FlushDenormals() { _mm_setcsr (saved); }
#endif
};
} // namespace

TEST (Env, AttackTimeConstantFollowsFader)
{
    struct Case
    {
        float a;
        double tau;
    };
    const Case cases[] = {
        { -1.0f, 0.00495 }, { 0.0f, 0.00495 }, { 3.0f, 0.061 * 0.45 }, { 5.0f, (0.061 + (0.49 - 0.061) * 0.5) * 0.45 },
        { 10.0f, 0.4122 },
    };
    for (const auto& c : cases)
    {
        // The count rounds up to whole samples.
        EXPECT_NEAR (measuredAttackTau (makeEnv (c.a, 5.0f, 0.0f, 2.0f)), c.tau, kOneSample) << "env_a " << c.a;
    }
}

TEST (Env, DecayTimeConstantFollowsFader)
{
    struct Case
    {
        float d;
        double tau;
    };
    const Case cases[] = { { 0.0f, 0.01 }, { 3.0f, 0.08 }, { 8.5f, 1.0 + 1.05 * 0.5 }, { 10.0f, 2.05 } };
    for (const auto& c : cases)
        EXPECT_NEAR (measuredFallTau (makeEnv (0.0f, c.d, 0.0f, 2.0f), Env::kDecay, 0.0), c.tau, 2 * kOneSample)
            << "env_d " << c.d;
}

TEST (Env, ReleaseTimeHasTwentyMillisecondFloor)
{
    struct Case
    {
        float r;
        double tau;
    };
    // r = 0 computes 0.0191 s, which the floor raises to 0.02 s.
    const Case cases[] = { { 0.0f, 0.02 }, { 1.0f, 0.0275 }, { 5.0f, 0.539 / 4.6 }, { 10.0f, 0.7174 } };
    for (const auto& c : cases)
        EXPECT_NEAR (measuredFallTau (makeEnv (0.0f, 5.0f, 0.0f, c.r), Env::kRelease, 0.0), c.tau,
                     c.tau * 0.002 + kOneSample)
            << "env_r " << c.r;
}

TEST (Env, FullCycleThroughSustainToIdle)
{
    Env e = makeEnv (0.0f, 0.0f, 6.0f, 0.0f);
    e.trigger();
    stepsUntil (
        e, [] (const Env& x) { return x.state == Env::kSustain; }, 48000);
    ASSERT_EQ (e.state, Env::kSustain);
    e.step();
    EXPECT_DOUBLE_EQ (e.value, 0.6);
    EXPECT_EQ (e.state, Env::kSustain);

    e.release();
    const int n = stepsUntil (e, [] (const Env& x) { return x.isIdle(); });
    EXPECT_EQ (e.value, 0.0);
    // 0.6 -> 1e-5 at tau 0.02 s: 0.02 * ln(6e4) = 0.22 s.
    EXPECT_NEAR (n / kRate, 0.02 * std::log (0.6 / 1e-5), 2 * kOneSample);
}

TEST (Env, RetriggerRisesFromCurrentLevel)
{
    Env e = makeEnv (5.0f, 5.0f, 0.0f, 5.0f);
    e.value = 0.4;
    e.state = Env::kRelease;
    e.trigger();
    const double first = e.step();
    EXPECT_GT (first, 0.4);
    EXPECT_LT (first, 0.41);
    EXPECT_EQ (e.state, Env::kAttack);
}

TEST (Env, SetupKeepsStateAndLevel)
{
    Env e = makeEnv (0.0f, 5.0f, 0.0f, 5.0f);
    e.value = 0.37;
    e.state = Env::kDecay;
    e.setup (7.0f, 2.0f, 3.0f, 9.0f, 44100.0);
    EXPECT_EQ (e.state, Env::kDecay);
    EXPECT_EQ (e.value, 0.37);
    EXPECT_EQ (e.sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ (e.coefs.sustain, 0.3);
}

TEST (Env, NonFiniteLevelResetsToIdle)
{
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        Env e = makeEnv (0.0f, 5.0f, 5.0f, 5.0f);
        e.value = bad;
        e.state = Env::kSustain;
        EXPECT_EQ (e.step(), 0.0);
        EXPECT_TRUE (e.isIdle());
        // It plays normally again on the next note.
        e.trigger();
        EXPECT_GT (e.step(), 0.0);
    }
}

TEST (Env, GateModeShapesAmpEnvelopeOnly)
{
    // env_s = 10 must play no part in the gate shape.
    const auto s = quorvex::makeEnvSettings (snapshot (quorvex::kModel202, 1.0f, 7.0f, 5.0f, 10.0f, 10.0f), kRate);
    ASSERT_TRUE (s.gateMode);
    Env amp, mod;
    applyEnvSettings (amp, mod, s);
    EXPECT_TRUE (amp.gate);
    EXPECT_FALSE (mod.gate);

    EXPECT_NEAR (measuredAttackTau (amp), 0.0015, kOneSample);
    EXPECT_NEAR (measuredFallTau (amp, Env::kRelease, 0.0), 0.005, kOneSample);

    // Held for one second after the peak: sinks with a 3.5 s time constant and
    // never settles into sustain.
    amp.value = 1.0;
    amp.state = Env::kDecay;
    for (int i = 0; i < 48000; ++i)
        amp.step();
    EXPECT_NEAR (amp.value, std::exp (-1.0 / 3.5), 1e-4);
    EXPECT_EQ (amp.state, Env::kDecay);

    // The modulation envelope keeps its ADSR.
    EXPECT_NEAR (measuredAttackTau (mod), 0.49 * 0.45, 2 * kOneSample);
    EXPECT_DOUBLE_EQ (mod.coefs.sustain, 1.0);
}

TEST (Env, ModelDecayOverride)
{
    struct Case
    {
        int model;
        float vcaMode;
        float d;
        double modTau;
        double ampTau;
    };
    const Case cases[] = {
        { quorvex::kModel303, 0.0f, 0.0f, 0.2, 0.2 },
        { quorvex::kModel303, 0.0f, 10.0f, 2.0, 2.0 },
        { quorvex::kModel303, 0.0f, 5.0f, 0.2 * std::sqrt (10.0), 0.2 * std::sqrt (10.0) },
        { quorvex::kModelVazarov, 0.0f, 0.0f, 0.15, 0.15 },
        { quorvex::kModelVazarov, 0.0f, 10.0f, 1.5, 1.5 },
        // The gate shape keeps its own 3.5 s fall.
        { quorvex::kModel303, 1.0f, 0.0f, 0.2, 3.5 },
        // "MC-202" keeps its decay curve.
        { quorvex::kModel202, 0.0f, 0.0f, 0.01, 0.01 },
        { quorvex::kModel202, 0.0f, 10.0f, 2.05, 2.05 },
    };
    for (const auto& c : cases)
    {
        Env amp, mod;
        setupVoiceEnvelopes (amp, mod, snapshot (c.model, c.vcaMode, 3.0f, c.d, 0.0f, 2.0f), kRate);
        EXPECT_NEAR (measuredFallTau (mod, Env::kDecay, 0.0), c.modTau, 0.001 * c.modTau + 2 * kOneSample)
            << "model " << c.model << " d " << c.d;
        EXPECT_NEAR (measuredFallTau (amp, Env::kDecay, 0.0), c.ampTau, 0.001 * c.ampTau + 2 * kOneSample)
            << "model " << c.model << " d " << c.d;
    }
}

TEST (Env, FastModAttackBelowFaderFiveHundredths)
{
    struct Case
    {
        int model;
        float a;
        double modTau;
        double ampTau;
    };
    const Case cases[] = {
        { quorvex::kModel303, 0.0f, 0.0005, 0.00495 },
        { quorvex::kModelVazarov, 0.04f, 0.0005, 0.011 * 0.45 + 0.04 / 3.0 * 0.05 * 0.45 },
        { quorvex::kModel303, 0.05f, 0.011 * 0.45 + 0.05 / 3.0 * 0.05 * 0.45, 0.011 * 0.45 + 0.05 / 3.0 * 0.05 * 0.45 },
        { quorvex::kModel202, 0.0f, 0.00495, 0.00495 },
    };
    for (const auto& c : cases)
    {
        Env amp, mod;
        setupVoiceEnvelopes (amp, mod, snapshot (c.model, 0.0f, c.a, 5.0f, 0.0f, 2.0f), kRate);
        EXPECT_NEAR (measuredAttackTau (mod), c.modTau, kOneSample) << "model " << c.model << " a " << c.a;
        EXPECT_NEAR (measuredAttackTau (amp), c.ampTau, kOneSample) << "model " << c.model << " a " << c.a;
    }
}

TEST (Env, ClosedSectionsOn303GiveGateAndDecayOnly)
{
    ParamSnapshot raw = snapshot (quorvex::kModel303, 0.0f, 6.0f, 10.0f, 8.0f, 9.0f); // sec_* all off
    const auto controls = quorvex::applySectionSwitches (raw);
    Env amp, mod;
    setupVoiceEnvelopes (amp, mod, controls.values, kRate);

    EXPECT_TRUE (amp.gate);                                    // closed VCA section
    EXPECT_NEAR (measuredAttackTau (mod), 0.0005, kOneSample); // attack forced to 0
    EXPECT_EQ (mod.coefs.sustain, 0.0);
    EXPECT_NEAR (measuredFallTau (mod, Env::kDecay, 0.0), 2.0, 0.005);               // the real env_d
    EXPECT_NEAR (measuredFallTau (mod, Env::kRelease, 0.0), 0.0275, 2 * kOneSample); // release fader 1
}

// In lanes, an envelope moves by its stage's rule and takes the whole step
// only on the sample a stage ends. Sample for sample, both envelopes must
// equal the whole step taken every sample, and the whole step must be rare.
TEST (Env, InLanesByStageRulesMatchesTheWholeStep)
{
    const FlushDenormals flush;
    struct Case
    {
        int model;
        float vcaMode; // 1: the gate shape
        float a, d, s, r;
    };
    const Case cases[] = {
        { quorvex::kModel202, 0.0f, 2.0f, 4.0f, 6.0f, 3.0f },
        { quorvex::kModel202, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, // sustain 0: a held level of 0
        { quorvex::kModel303, 1.0f, 1.0f, 5.0f, 0.0f, 2.0f },
        { quorvex::kModelVazarov, 1.0f, 0.0f, 3.0f, 10.0f, 9.0f },
        { quorvex::kModelVazarov, 0.0f, 7.0f, 1.0f, 3.0f, 10.0f },
    };
    for (const auto& c : cases)
    {
        quorvex::VoiceBlockSettings s;
        s.env = quorvex::makeEnvSettings (snapshot (c.model, c.vcaMode, c.a, c.d, c.s, c.r), kRate);

        Env amp, mod;
        amp.coefs = s.env.amp;
        mod.coefs = s.env.mod;
        quorvex::VoiceLanes<1> lanes;
        lanes.live.mark[0] = 1.0;
        int wholeSteps = 0;

        // Note on, held for 3 s, off for 2 s, on again for 0.1 s; then a
        // broken level.
        const auto play = [&] (int samples) {
            for (int n = 0; n < samples; ++n)
            {
                amp.step();
                mod.step();
                lanes.stepEnvelopes (0);
                if (lanes.stageEnds[0])
                {
                    lanes.endStages (0, s);
                    ++wholeSteps;
                }
                ASSERT_EQ (lanes.amp.level[0], amp.value) << "model " << c.model << " sample " << n;
                ASSERT_EQ (lanes.mod.level[0], mod.value) << "model " << c.model << " sample " << n;
                ASSERT_EQ (lanes.amp.stage[0], amp.state) << "model " << c.model << " sample " << n;
                ASSERT_EQ (lanes.mod.stage[0], mod.state) << "model " << c.model << " sample " << n;
            }
        };
        const auto setStages = [&] (std::int32_t stage) {
            amp.state = mod.state = stage;
            lanes.amp.stage[0] = lanes.mod.stage[0] = stage;
            lanes.amp.setRule (0, s.env.amp);
            lanes.mod.setRule (0, s.env.mod);
        };
        setStages (quorvex::kEnvAttack);
        play (3 * 48000);
        setStages (quorvex::kEnvRelease);
        play (2 * 48000);
        setStages (quorvex::kEnvAttack);
        play (4800);
        // A level that is not a finite number restarts from silence.
        for (const double bad : { std::numeric_limits<double>::infinity(), std::nan ("") })
        {
            amp.value = lanes.amp.level[0] = bad;
            play (10);
        }
        EXPECT_LE (wholeSteps, 14) << "model " << c.model << ": a stage's end is rare";
    }
}
