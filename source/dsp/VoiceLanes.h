#pragma once

#include "Lanes.h"
#include "Voice.h"

namespace quorvex
{
// One envelope of every lane: stage, level and the rule of the stage.
template <int N>
struct EnvelopeLanes
{
    double stage[N] {}, level[N] {};
    double target[N] {}, coef[N] {}, above[N] {}, below[N] {}, settle[N] {}, heldLevel[N] {}, tolerance[N] {};

    // After the stage changed (or the block's coefficients did).
    void setRule (int i, const EnvCoefs& c) noexcept
    {
        const EnvRule r = envRule (static_cast<int32_t> (stage[i]), c);
        target[i] = r.target;
        coef[i] = r.coef;
        above[i] = r.above;
        below[i] = r.below;
        settle[i] = r.settle;
        heldLevel[i] = r.held;
        tolerance[i] = r.tolerance;
    }

    // The lane's level one sample on by its rule; returns 1 when the stage
    // ends on this sample or the level is not a finite number (the whole
    // step then takes the sample), else 0. One value per condition, added:
    // the compiler keeps each a single vector comparison.
    double move (int i, double& moved) const noexcept
    {
        const EnvRule r { target[i], coef[i], above[i], below[i], settle[i], heldLevel[i], tolerance[i] };
        moved = moveByRule (level[i], r);
        const double reached = moved >= r.above ? 1.0 : 0.0;
        const double fell = moved < r.below ? 1.0 : 0.0;
        const double settled = std::abs (moved - r.target) < r.settle ? 1.0 : 0.0;
        const double strayed = std::abs (moved - r.held) <= r.tolerance ? 0.0 : 1.0; // a NaN strays too
        return reached + fell + settled + strayed;
    }
};

// The per-sample state of up to N voices as lanes (structure of arrays),
// copied in from the voices before a run of samples without events and back
// after it. Each step is written for one lane with selections only, so a
// loop over the lanes becomes vector code; one voice (mono) runs its lane
// alone through the same functions. A lane whose voice does not sound keeps
// its state and gives 0.
//
// Real-time only: the audio thread's working copy of the voices.
template <int N>
struct VoiceLanes
{
    // State, from and back to the voices.
    double glideFreq[N] {}, targetFreq[N] {}, glideCoef[N] {};
    double accentLevel[N] {}, accentTarget[N] {};
    double timeSinceOn[N] {};
    double phase[N] {}, subPhase[N] {};
    EnvelopeLanes<N> amp, mod;
    double vcaGain[N] {};
    double held[N] {}; // 1 while a key or the step gate holds the voice
    KeyFollow keyFollow[N];
    double heldCutoff[N] {}; // the "Vazarov" stepper (CutoffStepper)
    double stepCount[N] {};

    // The pitch bend's factor this sample, the same for every lane, and its
    // step per sample while it moves (stepBend, before findIncrement).
    double bendRatio = 1.0, bendStep = 0.0;

    // This sample, lane by lane.
    double live[N] {};      // 1 when the voice sounds
    double lfo[N] {};       // the faded LFO value
    double vibrato[N] {};   // the LFO's frequency factor
    double increment[N] {}; // the main phase's, and its reciprocal
    double reciprocal[N] {};
    double edge[N] {}; // polyBLEP at the main phase
    double saw[N] {};
    double mix[N] {};        // the oscillators
    double keyFactor[N] {};  // key follow of the glide
    double cutoff[N] {};     // Hz
    double filtered[N] {};   // the filter's output
    float distorted[N] {};   // after the "Vazarov" distortion, while on
    float output[N] {};      // after the VCA
    double envShare[N] {};   // the voice's share of the normaliser
    double nonFinite[N] {};  // 1: the VCA silenced a non-finite sample; clear the filter lane
    double rendered[N] {};   // 1 once a sample of this run sounded
    double stageEnds[N] {};  // 1: an envelope's stage ends on this sample
    double requantise[N] {}; // 1: the stepper takes a new cutoff on this sample

    // Before a run: what the stages that do not run leave in place (no LFO
    // reaching anything, no vibrato).
    void startRun() noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            lfo[i] = 0.0;
            vibrato[i] = 1.0;
        }
    }

    void load (int i, const Voice& v, const EnvSettings& env) noexcept
    {
        glideFreq[i] = v.glideFreq;
        targetFreq[i] = v.targetFreq;
        glideCoef[i] = v.glideCoef;
        accentLevel[i] = v.accentLevel;
        accentTarget[i] = static_cast<double> (v.accentTarget);
        timeSinceOn[i] = v.timeSinceOn;
        phase[i] = v.osc.phase;
        subPhase[i] = v.osc.subPhase;
        amp.stage[i] = v.ampEnv.state;
        amp.level[i] = v.ampEnv.value;
        amp.setRule (i, env.amp);
        mod.stage[i] = v.modEnv.state;
        mod.level[i] = v.modEnv.value;
        mod.setRule (i, env.mod);
        vcaGain[i] = v.vcaGain;
        held[i] = v.active ? 1.0 : 0.0;
        keyFollow[i] = v.keyFollow;
        heldCutoff[i] = v.stepper.heldCutoff;
        stepCount[i] = v.stepper.stepCounter;
        cutoff[i] = heldCutoff[i];
        rendered[i] = 0.0;
    }

    // A lane without a voice in this run: it never sounds.
    void leaveSilent (int i) noexcept
    {
        held[i] = 0.0;
        amp.stage[i] = kEnvIdle;
        amp.setRule (i, EnvCoefs {});
        mod.stage[i] = kEnvIdle;
        mod.setRule (i, EnvCoefs {});
        // A run of one voice steps lane 0 alone: the others add nothing.
        output[i] = 0.0f;
        envShare[i] = nonFinite[i] = stageEnds[i] = requantise[i] = 0.0;
        vcaGain[i] = 0.0;
        rendered[i] = 0.0;
    }

    void store (int i, Voice& v, const CutoffSettings& cutoffSettings) const noexcept
    {
        v.glideFreq = glideFreq[i];
        v.accentLevel = accentLevel[i];
        v.timeSinceOn = timeSinceOn[i];
        v.osc.phase = phase[i];
        v.osc.subPhase = subPhase[i];
        v.ampEnv.state = static_cast<int32_t> (amp.stage[i]);
        v.ampEnv.value = amp.level[i];
        v.modEnv.state = static_cast<int32_t> (mod.stage[i]);
        v.modEnv.value = mod.level[i];
        v.vcaGain = vcaGain[i];
        v.keyFollow = keyFollow[i];
        v.stepper.heldCutoff = heldCutoff[i];
        v.stepper.stepCounter = static_cast<int> (stepCount[i]);
        // A stepper that is off forgets its value on every sample it sees.
        if (! cutoffSettings.stepperOn && rendered[i] != 0.0)
            v.stepper.heldCutoff = 0.0;
    }

    // Held, its envelope running, or its gain still fading.
    bool sounds (int i) const noexcept
    {
        return held[i] != 0.0 || amp.stage[i] != kEnvIdle || vcaGain[i] >= kAudibleGain;
    }

    // Marks whether lane i sounds this sample, as a value (nested
    // selections, so that the loop over lanes vectorises).
    void findLive (int i) noexcept
    {
        const double fading = vcaGain[i] >= kAudibleGain ? 1.0 : 0.0;
        const double running = amp.stage[i] != kEnvIdle ? 1.0 : fading;
        live[i] = held[i] != 0.0 ? 1.0 : running;
        rendered[i] = live[i] != 0.0 ? 1.0 : rendered[i];
    }

    // The sample's stages, in this order, each meant as a loop over the
    // lanes of its own (small enough for the vector registers; the block's
    // settings decide which stages run, so no loop branches on them). A
    // quiet lane keeps its state; its mix and output are 0.

    // The glide and the accent level one sample on.
    double nextGlide (int i) const noexcept { return glideFreq[i] + (targetFreq[i] - glideFreq[i]) * glideCoef[i]; }
    double nextAccent (int i) const noexcept
    {
        double accent = accentLevel[i];
        stepAccent (accent, accentTarget[i]);
        return accent;
    }

    // Neither the glide nor the accent moves any more (the same step gives
    // the same value, sample after sample): what follows from them alone,
    // the key follow and the filter's resonance, stays as it is.
    bool settled (int i) const noexcept { return nextGlide (i) == glideFreq[i] && nextAccent (i) == accentLevel[i]; }

    // Whether the lane sounds on this sample (findLive) and the voice's
    // clock: all that moves while glide and accent have settled.
    void stepClock (int i, const VoiceBlockSettings& s) noexcept
    {
        findLive (i);
        const double time = timeSinceOn[i] + s.sampleInterval;
        timeSinceOn[i] = live[i] != 0.0 ? time : timeSinceOn[i];
    }

    // stepClock, and glide and accent one sample on.
    void stepGlide (int i, const VoiceBlockSettings& s) noexcept
    {
        stepClock (i, s);
        const bool on = live[i] != 0.0;
        const double glide = nextGlide (i);
        const double accent = nextAccent (i);
        glideFreq[i] = on ? glide : glideFreq[i];
        accentLevel[i] = on ? accent : accentLevel[i];
    }

    // The faded LFO, while it reaches anything (else it stays 0). triangle
    // is the shared LFO.
    void stepLfo (int i, const VoiceBlockSettings& s, double triangle) noexcept
    {
        lfo[i] = fadedLfo (triangle, timeSinceOn[i], s.lfo);
    }

    // The vibrato's frequency factor, while it has depth (else it stays 1).
    void stepVibrato (int i, const VoiceBlockSettings& s) noexcept { vibrato[i] = lfoVibratoRatio (lfo[i], s.lfo); }

    void stepBend() noexcept { bendRatio += bendStep; }

    // The main phase's increment and its reciprocal, from the glide, the
    // pitch bend's factor and the vibrato: per sample while any of them
    // moves, else once per run.
    void findIncrement (int i, const VoiceBlockSettings& s) noexcept
    {
        increment[i] = phaseIncrement (glideFreq[i] * bendRatio, vibrato[i], s.sampleInterval);
        reciprocal[i] = 1.0 / increment[i];
    }

    // The saw at the main phase; the mix so far.
    void stepSaw (int i, const VoiceBlockSettings& s) noexcept
    {
        const double t = phase[i];
        const double rise = polyBLEP (t, increment[i], reciprocal[i]);
        const double sw = sawWave (t, rise);
        edge[i] = rise;
        saw[i] = sw;
        mix[i] = sw * s.osc.sawLevel;
    }

    // The pulse, while heard. Reads the modulation envelope before it steps:
    // the previous sample's level.
    template <PulseShape shape>
    void addPulse (int i, const VoiceBlockSettings& s) noexcept
    {
        const double width = lfoPulseWidth (lfo[i], mod.level[i], s.lfo);
        mix[i] +=
            pulseWave<shape> (phase[i], width, edge[i], saw[i], increment[i], reciprocal[i], s.osc) * s.osc.pulseLevel;
    }

    // The mix so far in single precision, as the mixer keeps it.
    void roundMix (int i) noexcept { mix[i] = static_cast<double> (static_cast<float> (mix[i])); }

    // "Vazarov": the triangle.
    void addTriangle (int i, const VoiceBlockSettings& s) noexcept
    {
        mix[i] = static_cast<double> (static_cast<float> (mix[i] + triangleWave (phase[i]) * s.osc.triLevel));
    }

    // The "Vazarov" drive, while on.
    void driveVoice (int i, const VoiceBlockSettings& s) noexcept
    {
        mix[i] = static_cast<double> (driveOscillator (mix[i], s.osc)); // mix is already single precision
    }

    // The sub, while heard (not on "Vazarov").
    void addSub (int i, const VoiceBlockSettings& s) noexcept
    {
        const double sub = subWave (subPhase[i], increment[i], reciprocal[i], s.osc);
        mix[i] = static_cast<double> (static_cast<float> (mix[i] + sub * s.osc.subLevel));
    }

    // Both phases move on; a quiet lane's stay and its mix is 0.
    void advancePhases (int i, const VoiceBlockSettings& s) noexcept
    {
        const bool on = live[i] != 0.0;
        const double next = advancePhase (phase[i], increment[i]);
        const double nextSub = advancePhase (subPhase[i], increment[i] * s.osc.subRatio);
        phase[i] = on ? next : phase[i];
        subPhase[i] = on ? nextSub : subPhase[i];
        mix[i] = on ? mix[i] : 0.0;
    }

    // Both envelopes by their stages' rules; a lane whose stage ends on
    // this sample keeps its levels for endStages.
    void stepEnvelopes (int i) noexcept
    {
        double ampMoved = 0.0, modMoved = 0.0;
        const double ends = amp.move (i, ampMoved) + mod.move (i, modMoved);
        const double keep = live[i] != 0.0 ? ends : 1.0;
        amp.level[i] = keep == 0.0 ? ampMoved : amp.level[i];
        mod.level[i] = keep == 0.0 ? modMoved : mod.level[i];
        stageEnds[i] = live[i] != 0.0 ? ends : 0.0;
    }

    // The whole envelope step for a lane whose stage ends (a scalar step,
    // a few times per note), and the new stages' rules.
    void endStages (int i, const VoiceBlockSettings& s) noexcept
    {
        stepEnvelope (amp.stage[i], amp.level[i], s.env.amp);
        amp.setRule (i, s.env.amp);
        stepEnvelope (mod.stage[i], mod.level[i], s.env.mod);
        mod.setRule (i, s.env.mod);
    }

    // Key follow of the lane's glide; a scalar step, as the power is
    // recomputed only when the glide or the control moved.
    void findKeyFactor (int i, const CutoffSettings& s) noexcept
    {
        keyFactor[i] = keyFollow[i](glideFreq[i], s.keyFollow);
    }

    // The lane's cutoff with the stepper off. After the envelopes and findKeyFactor.
    void stepCutoff (int i, const CutoffSettings& s, double cutoffSmoothed) noexcept
    {
        const double c = voiceCutoff (s, cutoffSmoothed, lfo[i], mod.level[i], accentLevel[i], keyFactor[i]);
        cutoff[i] = live[i] != 0.0 ? c : 1000.0; // a quiet lane's filter only needs a value in range
    }

    // The "Vazarov" stepper's hold, counted lane by lane as CutoffStepper
    // counts it: a lane whose hold runs out (or that holds nothing yet) is
    // marked for requantiseCutoff; the others keep the cutoff they hold.
    void countHold (int i, const CutoffSettings& s) noexcept
    {
        const bool on = live[i] != 0.0;
        const double counted = stepCount[i] + 1.0;
        const double holding = counted < s.stepHoldSamples ? heldCutoff[i] : 0.0;
        const double due = holding > 0.0 ? 0.0 : 1.0;
        stepCount[i] = on ? counted : stepCount[i];
        requantise[i] = on ? due : 0.0;
    }

    // The stepper takes this sample's cutoff (a scalar step: a logarithm and
    // a power, once per hold).
    void requantiseCutoff (int i, const CutoffSettings& s, double cutoffSmoothed) noexcept
    {
        CutoffStepper stepper { heldCutoff[i], static_cast<int> (stepCount[i]) - 1 }; // before this sample's count
        cutoff[i] = stepper.process (
            [&] {
                findKeyFactor (i, s);
                return voiceCutoff (s, cutoffSmoothed, lfo[i], mod.level[i], accentLevel[i], keyFactor[i]);
            },
            s);
        heldCutoff[i] = stepper.heldCutoff;
        stepCount[i] = stepper.stepCounter;
    }

    // The "Vazarov" distortion after the filter, while on.
    void distortVoice (int i, const VoiceBlockSettings& s) noexcept
    {
        distorted[i] = distort (static_cast<float> (filtered[i]), s.distortion);
    }

    // The sample's end: the VCA, on the filter's output in single precision
    // or on the distortion's.
    template <bool afterDistortion>
    void finishVoice (int i, const VoiceBlockSettings& s) noexcept
    {
        const bool on = live[i] != 0.0;
        double gain = vcaGain[i];
        const float in = afterDistortion ? distorted[i] : static_cast<float> (filtered[i]);
        const VcaOutput out = stepVca (gain, in, accentLevel[i], amp.level[i], s.vca);
        vcaGain[i] = on ? gain : vcaGain[i];
        output[i] = on ? out.output : 0.0f;
        nonFinite[i] = on ? out.nonFinite : 0.0;
        envShare[i] = on ? normaliserLevel (amp.level[i]) : 0.0;
    }
};
} // namespace quorvex
