#pragma once

#include <juce_core/juce_core.h>

#include "BlockEvents.h"
#include "SharedState.h"
#include "dsp/PitchBend.h"
#include "dsp/SharedModulation.h"
#include "dsp/VoiceLanes.h"
#include "params/SameBytes.h"
#include "sequencer/HostTransport.h"
#include "sequencer/SequencerPlayback.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

namespace quorvex
{
// Moves a generator on by `draws` draws without making them, in a few dozen
// steps: the framework's generator is the 48-bit linear congruence
// seed' = seed * 0x5DEECE66D + 11, and n steps of it are one step of
// seed' = A seed + C.
void skipRandomDraws (juce::Random& random, juce::int64 draws) noexcept;

// Parameters read when a note or a step starts instead of at the block's
// start, so that a change takes effect from the next note on.
struct LateReads
{
    const std::atomic<float>* porta = nullptr;        // glide time of the next note
    const std::atomic<float>* accentAmount = nullptr; // accent depth of the next note
    const std::atomic<float>* seqLength = nullptr;    // the pattern length a tie looks at
};

// The six voices and what drives them inside a block: key and step events,
// voice allocation, the sequencer's playback, the shared modulation and the
// grit noise, down to the normalised mono mix. Audio thread only; what it
// publishes (the note of each voice, the step records) other threads read.
class VoiceEngine
{
public:
    using VoiceNotes = decltype (SharedState::voiceNote);

    VoiceEngine (VoiceNotes& voiceNote, std::array<StepRecord, 16>& stepRecords, LateReads late) noexcept;

    void prepare (double sampleRate) noexcept;
    void seedNoise (juce::int64 seed) noexcept
    {
        noise.setSeed (seed);
        drawsOwed = 0;
    }
    void clearStepRecords() noexcept { playback.clearStepRecords(); }

    // The sequencer's settings for the block and, while it runs, the steps
    // that start in it, added to events.
    void setUpSequencer (const ParamSnapshot& p, const HostClock& clock, bool running, BlockEvents& events,
                         int numSamples) noexcept;

    // Block start, after the events are sorted: voices held by a sequencer
    // that stopped or by mono mode let go, and every voice takes the block's
    // settings.
    void startBlock (const EffectiveControls& controls, double bpm, bool sequencerRunning) noexcept;

    // Inside a block, between render calls: the controls changed (a MIDI
    // controller moved a parameter); the rest of the block uses them.
    void takeControls (const EffectiveControls& controls, double bpm) noexcept;

    // Renders samples [from, to) of the block into left (and right, when
    // given), carrying out each event at its sample. A block is rendered
    // from its start in one call or in several that follow each other. The
    // sample loop is compiled once per instruction set and the best one the
    // processor has is picked at run time (VoiceEngineRender.cpp).
    void render (const BlockEvents& events, const SeqBanks& banks, float* left, float* right, int from,
                 int to) noexcept;

    // Pitch bend, at the point of the block reached so far: the wheel's
    // 14-bit value (8192 is the centre) and its range in semitones each way.
    void setPitchBend (int value14) noexcept;
    void setBendRange (int semitones) noexcept;
    // The panic messages, at the point reached so far. All notes off lets go
    // of every key as note-offs would (the held key that transposes a
    // running pattern too); all sound off also silences every voice at once;
    // resetting the controllers centres the bend.
    void allNotesOff() noexcept;
    void allSoundOff() noexcept;
    void resetControllers() noexcept { setPitchBend (kBendCentre); }
    // The bend's frequency factor now (1 when centred).
    double pitchBendRatio() const noexcept { return bend.ratio; }

    // The name of the instruction set whose copy render() runs here ("AVX2",
    // "AVX3", ...): the best one this processor and system support.
    static const char* instructionSet();

    // The sample loop for one instruction set; InstructionSet is a tag type
    // of that set's compilation.
    template <class InstructionSet>
    void renderSamples (const BlockEvents& events, const SeqBanks& banks, float* left, float* right, int from,
                        int to) noexcept;

    // A block without samples: its events still happen, so no key hangs.
    void handleEvents (const BlockEvents& events, const SeqBanks& banks) noexcept;

    VoiceView voice (int index) const noexcept { return { &voices, index }; }

private:
    // Samples [start, end) of the block, without events, for the block's
    // model: the voices in their lanes (VoiceEngineRun.h).
    template <int model>
    void renderRun (int start, int end, bool gritHeard, float* left, float* right) noexcept;
    template <int model, int N>
    void renderLanes (VoiceLanes<N>& run, int start, int end, bool gritHeard, float* left, float* right) noexcept;

    void handleEvent (const Ev& e, const SeqBanks& banks) noexcept;
    void handleSequencerStep (int step, const SeqBanks& banks) noexcept;
    void noteOn (int voiceIndex, int note, bool slide, bool accent) noexcept;
    void releaseVoice (int voiceIndex) noexcept;
    int chooseVoiceForPolyNote (int note) const noexcept;

    VoiceNotes& voiceNote;
    LateReads late;
    // The voices and their filters: one lane per voice, stepped side by side.
    VoiceLanes<kVoiceLanes> voices;
    FilterBank<kVoiceLanes> filters;
    SequencerPlayback playback;
    SharedModulation modulation;
    static constexpr int kBendCentre = 8192;
    PitchBend bend;
    int bendValue = kBendCentre; // the wheel's last value
    int bendRange = kDefaultBendRange;
    juce::Random noise;
    int64_t noteCounter = 0;
    double sampleRate = 48000.0;

    // This block's settings, and what they were derived from.
    VoiceBlockSettings voiceSettings;
    MixDownSettings mixSettings;
    struct DerivedFrom
    {
        EffectiveControls controls;
        double bpm = 0.0;
        double sampleRate = 0.0;
        bool valid = false;

        bool sameAs (const EffectiveControls& c, double b, double rate) const noexcept
        {
            return valid && sameBytes (controls.values, c.values) && controls.pulseDutyFixed == c.pulseDutyFixed
                   && sameBytes (bpm, b) && sameBytes (sampleRate, rate);
        }
    } derivedFrom;
    bool poly = false;
    bool sequencerRunning = false;
    int nextEvent = 0; // the first event of the block not yet carried out
    // Voices from this index on are silent for the rest of the block; mono
    // mode renders one voice without looking at the other five.
    int voicesToRender = 0;
    // The voices rendered since the block's start (the highest index + 1):
    // only their glides and filters' states can have moved.
    int voicesRendered = kNumVoices;
    // Draws of the grit noise not yet made while grit was silent: skipped
    // all at once when it is heard again.
    juce::int64 drawsOwed = 0;
    double slideTime = 0.0;
};
} // namespace quorvex
