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

// Where an unplayed voice's pitch sits: C2.
inline constexpr double kRestingFreq = 65.41;

// The controls a note reads when it starts.
struct NoteStartControls
{
    float porta = 0.0f;        // raw `porta`; above 0.05 a held voice glides to the new note
    float accentAmount = 0.0f; // raw `mix_acc`, 0..10
    double slideTime = 0.0;    // seconds of a sequencer slide for the current model
    double sampleRate = 48000.0;
};

} // namespace quorvex
