#pragma once

#include "Cutoff.h"
#include "Env.h"
#include "FilterBank.h"
#include "Lfo.h"
#include "NotePitch.h"
#include "OutputStage.h"
#include "Oscillator.h"
#include "SectionSwitches.h"
#include "Vca.h"

#include <cmath>
#include <cstdint>

namespace quorvex
{
// Everything a voice needs from the block's controls, derived once per block
// and shared by all six voices.
struct VoiceBlockSettings
{
    int model = kModel202;
    double sampleRate = 48000.0;
    double sampleInterval = 1.0 / 48000.0; // seconds
    EnvSettings env;
    OscillatorSettings osc;
    LfoSettings lfo;
    CutoffSettings cutoff;
    FilterSettings filter;
    DistortionSettings distortion;
    VcaSettings vca;
    bool lfoHeard = false; // the LFO reaches pitch, pulse width or cutoff
};

// bpm is the host tempo already raised to at least 20.
inline VoiceBlockSettings makeVoiceBlockSettings (const EffectiveControls& c, double sampleRate, double bpm) noexcept
{
    const ParamSnapshot& p = c.values;
    VoiceBlockSettings s;
    s.model = p.modelIndex();
    s.sampleRate = sampleRate;
    s.sampleInterval = 1.0 / sampleRate;
    s.env = makeEnvSettings (p, sampleRate);
    s.osc = makeOscillatorSettings (p, sampleRate);
    s.lfo = makeLfoSettings (c, sampleRate, bpm);
    s.cutoff = makeCutoffSettings (p, sampleRate);
    s.filter = makeFilterSettings (voiceModel (s.model).filter, p, sampleRate);
    s.distortion = makeDistortionSettings (p);
    s.vca = makeVcaSettings (p);
    s.lfoHeard = s.lfo.vibratoDepth != 0.0 || s.lfo.pwmSource == kPwmSourceLfo || s.cutoff.lfoDepth != 0.0;
    return s;
}

// The controls a note reads when it starts.
struct NoteStartControls
{
    float porta = 0.0f;        // raw `porta`; above 0.05 a held voice glides to the new note
    float accentAmount = 0.0f; // raw `mix_acc`, 0..10
    double slideTime = 0.0;    // seconds of a sequencer slide for the current model
    double sampleRate = 48000.0;
};

// One voice's state between runs of samples (a run renders it in a lane,
// VoiceLanes.h) and its note logic. Touched only by the audio thread.
struct Voice
{
    static constexpr double kRestingFreq = 65.41; // C2, where an unplayed voice sits

    double timeSinceOn = 1e9; // seconds since the last retrigger; drives the LFO delay
    OscPhases osc;
    CutoffStepper stepper;
    KeyFollow keyFollow;
    EnvStage ampEnv; // the coefficients are the block's, in VoiceBlockSettings
    EnvStage modEnv;
    double glideFreq = kRestingFreq;
    double targetFreq = kRestingFreq;
    double glideCoef = 1.0; // per sample; 1 jumps
    double vcaGain = 0.0;
    double accentLevel = 0.0;
    float accentTarget = 0.0f;
    int32_t note = -1;
    bool active = false; // key down or step gate open
    int64_t age = 0;     // note counter at the last note-on

    void prepare() noexcept
    {
        glideFreq = kRestingFreq;
        targetFreq = kRestingFreq;
        active = false;
        note = -1;
    }

    // A note starts. A held voice glides to it on a slide or with portamento
    // on; a slide into a held voice keeps its envelopes running (legato).
    // age orders the voices for stealing.
    void start (int newNote, int64_t newAge, bool slide, bool accent, const NoteStartControls& c) noexcept
    {
        note = newNote;
        targetFreq = notePitchHz (newNote);
        age = newAge;

        if (active && (slide || c.porta > 0.05f))
        {
            glideCoef = glideCoefficient (slide ? c.slideTime : portamentoTime (c.porta), c.sampleRate);
        }
        else
        {
            glideFreq = targetFreq;
            glideCoef = 1.0;
        }

        accentTarget = accent ? c.accentAmount / 10.0f : 0.0f;

        if (! slide || ! active)
        {
            ampEnv.trigger();
            modEnv.trigger();
            timeSinceOn = 0.0;
        }
        active = true;
    }

    // The key or gate lets go; the envelopes run their release.
    void release() noexcept
    {
        active = false;
        ampEnv.release();
        modEnv.release();
    }

    // Silent at once (all sound off): idle envelopes, no gain, no glide or
    // accent left; the oscillators' phases run on from where they are.
    void silence() noexcept
    {
        active = false;
        ampEnv = EnvStage {};
        modEnv = EnvStage {};
        vcaGain = 0.0;
        accentLevel = 0.0;
        accentTarget = 0.0f;
        glideFreq = targetFreq;
        stepper = CutoffStepper {};
    }

    // A voice that can be taken without cutting anything audible.
    bool isFree() const noexcept { return ! active && ampEnv.isIdle() && vcaGain < kAudibleGain; }

    // Rendered while held, while its envelope runs, or while its gain fades.
    bool isSounding() const noexcept { return active || ! ampEnv.isIdle() || vcaGain >= kAudibleGain; }

    // Once per block, before any sample: a glide that went non-finite or out
    // of the audible range restarts at the note.
    void setUpForBlock() noexcept
    {
        if (! std::isfinite (glideFreq) || glideFreq < 8.0 || glideFreq > 8000.0)
            glideFreq = targetFreq;
    }
};
} // namespace quorvex
