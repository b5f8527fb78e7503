#pragma once

#include "Lanes.h"
#include "Voice.h"

#include <cmath>
#include <cstdint>
#include <limits>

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

// Every number a voice carries from one run of samples to the next, with
// the value it starts with, declared once: the lanes hold each as one number
// per voice, and a run of one voice copies its lane into lanes of its own
// and back (copyLane). The envelopes' stages and levels are in
// EnvelopeLanes; a note's key and age, which no sample reads, beside these.
#define QUORVEX_VOICE_STATE(X)                                                                                  \
 X (glideFreq, kRestingFreq)                                                                                    \
 X (targetFreq, kRestingFreq)                                                                                   \
 X (glideCoef, 1.0) /* per sample; 1 jumps */                                                                   \
 X (accentLevel, 0.0)                                                                                           \
 X (accentTarget, 0.0) /* a float's value */                                                                    \
 X (timeSinceOn, 1e9)  /* seconds since the last retrigger (LFO delay) */                                       \
 X (phase, 0.0)        /* the oscillators' phases, never reset */                                               \
 X (subPhase, 0.0)                                                                                              \
 X (vcaGain, 0.0)                                                                                               \
 X (held, 0.0)                                             /* 1 while a key or the step gate holds the voice */ \
 X (keyFollowOf, std::numeric_limits<double>::quiet_NaN()) /* the glide the key factor is for */                \
 X (keyFollowAt, std::numeric_limits<double>::quiet_NaN()) /* and the key-follow control */                     \
 X (keyFactor, 1.0)                                        /* (glide / 65.41)^control */                        \
 X (heldCutoff, 0.0)                                       /* the "Vazarov" stepper's, 0: none */               \
 X (stepCount, 0.0)                                        /* samples sounded since it took it */

// The voices as lanes (structure of arrays): the engine keeps its six
// voices here for good, and each run of samples without events steps them
// side by side. Each step is written for one lane with selections only, so
// a loop over the lanes becomes vector code; one voice (mono) runs its lane
// alone through the same functions. A lane whose voice does not sound keeps
// its state and gives 0.
//
// Real-time only: touched by the audio thread alone.
template <int N>
struct VoiceLanes
{
#define QUORVEX_DECLARE_LANE(name, initial) double name[N];
    QUORVEX_VOICE_STATE (QUORVEX_DECLARE_LANE)
#undef QUORVEX_DECLARE_LANE
    EnvelopeLanes<N> amp, mod;

    VoiceLanes() noexcept
    {
        for (int i = 0; i < N; ++i)
        {
#define QUORVEX_INITIALISE_LANE(name, initial) name[i] = initial;
            QUORVEX_VOICE_STATE (QUORVEX_INITIALISE_LANE)
#undef QUORVEX_INITIALISE_LANE
            note[i] = -1;
            age[i] = 0;
        }
    }

    // Lane j takes lane i of `from`: everything a run reads and moves.
    template <int M>
    void copyLane (int j, const VoiceLanes<M>& from, int i) noexcept
    {
#define QUORVEX_COPY_LANE(name, initial) name[j] = from.name[i];
        QUORVEX_VOICE_STATE (QUORVEX_COPY_LANE)
#undef QUORVEX_COPY_LANE
        amp.stage[j] = from.amp.stage[i];
        amp.level[j] = from.amp.level[i];
        mod.stage[j] = from.mod.stage[i];
        mod.level[j] = from.mod.level[i];
    }

    // The pitch bend's factor this sample, the same for every lane, and its
    // step per sample while it moves (stepBend, before findIncrement).
    double bendRatio = 1.0, bendStep = 0.0;

    // This sample, lane by lane.
    LaneMask<N> live;       // the voice sounds
    double lfo[N] {};       // the faded LFO value
    double vibrato[N] {};   // the LFO's frequency factor
    double increment[N] {}; // the main phase's, and its reciprocal
    double reciprocal[N] {};
    double edge[N] {}; // polyBLEP at the main phase
    double saw[N] {};
    double mix[N] {};       // the oscillators
    double cutoff[N] {};    // Hz
    double filtered[N] {};  // the filter's output
    float distorted[N] {};  // after the "Vazarov" distortion, while on
    float output[N] {};     // after the VCA
    double envShare[N] {};  // the voice's share of the normaliser
    LaneMask<N> nonFinite;  // the VCA silenced a non-finite sample; clear the filter lane
    LaneMask<N> rendered;   // a sample of this run sounded
    LaneMask<N> stageEnds;  // an envelope's stage ends on this sample
    LaneMask<N> requantise; // the stepper takes a new cutoff on this sample

    // The note logic's own: no sample reads them.
    int32_t note[N]; // -1: none
    int64_t age[N];  // note counter at the last note-on, for stealing

    // Before a run of samples: the block's envelope rules for every lane's
    // stage, and what the stages that do not run leave in place (no LFO
    // reaching anything, no vibrato).
    void startRun (const EnvSettings& env) noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            amp.setRule (i, env.amp);
            mod.setRule (i, env.mod);
            cutoff[i] = heldCutoff[i];
            rendered.clear (i);
            lfo[i] = 0.0;
            vibrato[i] = 1.0;
        }
    }

    // After a run: a stepper that is off forgets its cutoff on every sample
    // it sees.
    void endRun (const CutoffSettings& cutoffSettings) noexcept
    {
        if (cutoffSettings.stepperOn)
            return;
        for (int i = 0; i < N; ++i)
            heldCutoff[i] = rendered[i] ? 0.0 : heldCutoff[i];
    }

    // ---- A voice's note logic, on its lane between runs -------------------

    // At rest: no note, not held, the pitch where an unplayed voice sits.
    void prepare (int i) noexcept
    {
        glideFreq[i] = kRestingFreq;
        targetFreq[i] = kRestingFreq;
        held[i] = 0.0;
        note[i] = -1;
    }

    // A note starts. A held voice glides to it on a slide or with portamento
    // on; a slide into a held voice keeps its envelopes running (legato).
    // age orders the voices for stealing.
    void start (int i, int newNote, int64_t newAge, bool slide, bool accent, const NoteStartControls& c) noexcept
    {
        const bool active = isHeld (i);
        note[i] = newNote;
        targetFreq[i] = notePitchHz (newNote);
        age[i] = newAge;

        if (active && (slide || c.porta > 0.05f))
        {
            glideCoef[i] = glideCoefficient (slide ? c.slideTime : portamentoTime (c.porta), c.sampleRate);
        }
        else
        {
            glideFreq[i] = targetFreq[i];
            glideCoef[i] = 1.0;
        }

        accentTarget[i] = static_cast<double> (accent ? c.accentAmount / 10.0f : 0.0f);

        if (! slide || ! active)
        {
            amp.stage[i] = kEnvAttack; // from the level it is at
            mod.stage[i] = kEnvAttack;
            timeSinceOn[i] = 0.0;
        }
        held[i] = 1.0;
    }

    // The key or gate lets go; the envelopes run their release.
    void release (int i) noexcept
    {
        held[i] = 0.0;
        amp.stage[i] = kEnvRelease;
        mod.stage[i] = kEnvRelease;
    }

    // Silent at once (all sound off): idle envelopes, no gain, no glide or
    // accent left, nothing held by the stepper; the oscillators' phases run
    // on from where they are.
    void silence (int i) noexcept
    {
        held[i] = 0.0;
        amp.stage[i] = mod.stage[i] = kEnvIdle;
        amp.level[i] = mod.level[i] = 0.0;
        vcaGain[i] = 0.0;
        accentLevel[i] = accentTarget[i] = 0.0;
        glideFreq[i] = targetFreq[i];
        heldCutoff[i] = stepCount[i] = 0.0;
    }

    // Once per block, before any sample: a glide that went non-finite or out
    // of the audible range restarts at the note.
    void setUpForBlock (int i) noexcept
    {
        if (! std::isfinite (glideFreq[i]) || glideFreq[i] < 8.0 || glideFreq[i] > 8000.0)
            glideFreq[i] = targetFreq[i];
    }

    bool isHeld (int i) const noexcept { return held[i] != 0.0; }
    bool envelopeIdle (int i) const noexcept { return amp.stage[i] == kEnvIdle; }

    // Held, its envelope running, or its gain still fading: rendered.
    bool sounds (int i) const noexcept { return isHeld (i) || ! envelopeIdle (i) || vcaGain[i] >= kAudibleGain; }

    // Can be taken for a new note without cutting anything audible.
    bool isFree (int i) const noexcept { return ! sounds (i); }

    // Marks whether lane i sounds this sample, as a value (nested
    // selections, so that the loop over lanes vectorises).
    void findLive (int i) noexcept
    {
        const double fading = vcaGain[i] >= kAudibleGain ? 1.0 : 0.0;
        const double running = amp.stage[i] != kEnvIdle ? 1.0 : fading;
        live.mark[i] = held[i] != 0.0 ? 1.0 : running;
        // Once set, set for the run: the larger of two marks (as a selection
        // of the mark itself, GCC makes a masked store of it, which costs).
        rendered.mark[i] = greater (rendered.mark[i], live.mark[i]);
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
        commit<N> (live[i], i, { { timeSinceOn, timeSinceOn[i] + s.sampleInterval } });
    }

    // stepClock, and glide and accent one sample on.
    void stepGlide (int i, const VoiceBlockSettings& s) noexcept
    {
        stepClock (i, s);
        commit<N> (live[i], i, { { glideFreq, nextGlide (i) }, { accentLevel, nextAccent (i) } });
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
        const bool on = live[i];
        commit<N> (on, i,
                   { { phase, advancePhase (phase[i], increment[i]) },
                     { subPhase, advancePhase (subPhase[i], increment[i] * s.osc.subRatio) } });
        mix[i] = on ? mix[i] : 0.0;
    }

    // Both envelopes by their stages' rules; a lane whose stage ends on
    // this sample keeps its levels for endStages.
    void stepEnvelopes (int i) noexcept
    {
        double ampMoved = 0.0, modMoved = 0.0;
        const double ends = amp.move (i, ampMoved) + mod.move (i, modMoved);
        const double keep = live[i] ? ends : 1.0;
        commit<N> (keep == 0.0, i, { { amp.level, ampMoved }, { mod.level, modMoved } });
        stageEnds.mark[i] = live[i] ? ends : 0.0;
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
        if (glideFreq[i] != keyFollowOf[i] || s.keyFollow != keyFollowAt[i])
        {
            keyFollowOf[i] = glideFreq[i];
            keyFollowAt[i] = s.keyFollow;
            keyFactor[i] = keyFollowFactor (glideFreq[i], s.keyFollow);
        }
    }

    // The lane's cutoff with the stepper off. After the envelopes and findKeyFactor.
    void stepCutoff (int i, const CutoffSettings& s, double cutoffSmoothed) noexcept
    {
        const double c = voiceCutoff (s, cutoffSmoothed, lfo[i], mod.level[i], accentLevel[i], keyFactor[i]);
        cutoff[i] = live[i] ? c : 1000.0; // a quiet lane's filter only needs a value in range
    }

    // The "Vazarov" stepper's hold, counted on the samples the lane sounds:
    // a lane whose hold runs out (or that holds nothing yet) is marked for
    // requantiseCutoff; the others keep the cutoff they hold.
    void countHold (int i, const CutoffSettings& s) noexcept
    {
        const bool on = live[i];
        const double counted = stepCount[i] + 1.0;
        commit<N> (on, i, { { stepCount, counted } });
        requantise.mark[i] = on ? stepperDue (counted, heldCutoff[i], s) : 0.0;
    }

    // The stepper takes this sample's cutoff (a scalar step: a logarithm and
    // a power, once per hold).
    void requantiseCutoff (int i, const CutoffSettings& s, double cutoffSmoothed) noexcept
    {
        findKeyFactor (i, s);
        const double c = voiceCutoff (s, cutoffSmoothed, lfo[i], mod.level[i], accentLevel[i], keyFactor[i]);
        heldCutoff[i] = quantisedCutoff (c, s);
        stepCount[i] = 0.0;
        cutoff[i] = heldCutoff[i];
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
        const bool on = live[i];
        double gain = vcaGain[i];
        const float in = afterDistortion ? distorted[i] : static_cast<float> (filtered[i]);
        const VcaOutput out = stepVca (gain, in, accentLevel[i], amp.level[i], s.vca);
        commit<N> (on, i, { { vcaGain, gain } });
        output[i] = on ? out.output : 0.0f;
        nonFinite.mark[i] = on ? out.nonFinite : 0.0;
        envShare[i] = on ? normaliserLevel (amp.level[i]) : 0.0;
    }
};

// One of the engine's voices as allocation and tests read it.
struct VoiceView
{
    const VoiceLanes<kVoiceLanes>* lanes;
    int i;

    bool active() const noexcept { return lanes->isHeld (i); }
    bool isSounding() const noexcept { return lanes->sounds (i); }
    bool isFree() const noexcept { return lanes->isFree (i); }
    int note() const noexcept { return lanes->note[i]; }
    int64_t age() const noexcept { return lanes->age[i]; }
    double targetFreq() const noexcept { return lanes->targetFreq[i]; }
    double glideFreq() const noexcept { return lanes->glideFreq[i]; }
    float accentTarget() const noexcept { return static_cast<float> (lanes->accentTarget[i]); }
};
} // namespace quorvex
