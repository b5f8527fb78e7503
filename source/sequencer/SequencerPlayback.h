#pragma once

#include "SeqBanks.h"
#include "StepClock.h"
#include "StepRecord.h"
#include "StepResolution.h"
#include "params/SameBytes.h"

#include <array>
#include <limits>
#include <cstdint>

namespace quorvex
{
// What voice 0 does when a step comes up: play a note, or rest.
struct StepAction
{
    bool plays = false;
    int32_t note = -1;
    bool slide = false;
    bool accent = false;
};

// The sequencer while it plays: which step played last, the gate of the
// sounding step, the held key that transposes the pattern, and the record of
// what every step last played. It decides; the caller starts and releases
// the voice. Audio thread only, except the step records, which other threads
// read.
class SequencerPlayback
{
public:
    explicit SequencerPlayback (std::array<StepRecord, 16>& records) noexcept : stepRecords (records) {}

    // The host restarts processing: the step under the play head plays again.
    void restart() noexcept { lastStep = -1; }

    // Block start: the step controls, pattern length and gate from the
    // block's snapshot, and the tempo every stage of the block uses.
    void setUpBlock (const ParamSnapshot& p, double sampleRate, double bpm) noexcept;

    // The steps that start in a block of a running sequencer, placed by
    // emit(int32_t samplePos, int32_t step); at most room of them.
    template <typename Emit>
    void scheduleBlock (double ppq, int numSamples, int room, Emit&& emit) const noexcept
    {
        scheduleSteps (StepClockInput { ppq, bpm, sampleRate, stepQ, sequencerLength, lastStep, numSamples, room },
                       emit);
    }

    // True once, in the first block after the sequencer stopped running: the
    // caller releases every held voice. The next start plays from the step
    // under the play head.
    bool stopped (bool running) noexcept;

    // Keys held while the sequencer runs transpose the pattern.
    void keyDown (int32_t note) noexcept { lastHeldNote = note; }
    void keyUp (int32_t note) noexcept
    {
        if (note == lastHeldNote)
            lastHeldNote = -1;
    }
    int32_t heldKey() const noexcept { return lastHeldNote; }
    // Every key lets go at once (all notes off).
    void releaseKeys() noexcept { lastHeldNote = -1; }
    // The sounding step's gate stops counting: its voice was silenced.
    void closeGate() noexcept { gateCountdown = -1; }

    // Step `step` comes up. lengthNow is the pattern length at this moment
    // (a tie looks at the step after it within that length).
    StepAction playStep (const SeqBanks& banks, int step, int lengthNow) noexcept;

    // Once per sample: true on the sample where the sounding step's gate
    // closes.
    bool gateClosesNow() noexcept { return gateCountdown > 0 && --gateCountdown == 0; }

    // After this sample's gateClosesNow: the samples from here on before the
    // one where the gate closes (INT32_MAX while no gate counts down), and
    // the way to let that many pass at once.
    int32_t samplesUntilGateCloses() const noexcept
    {
        return gateCountdown > 0 ? gateCountdown : std::numeric_limits<int32_t>::max();
    }
    void passGateSamples (int32_t samples) noexcept
    {
        if (gateCountdown > 0)
            gateCountdown -= samples;
    }

    // New patterns: no step has played any of them yet.
    void clearStepRecords() noexcept;

private:
    std::array<StepRecord, 16>& stepRecords;
    // What the block settings below were made from.
    struct SetUpFrom
    {
        ParamSnapshot controls;
        double sampleRate = 0.0;
        double bpm = 0.0;
        bool valid = false;

        bool sameAs (const ParamSnapshot& p, double rate, double tempo) const noexcept
        {
            return valid && sameBytes (controls, p) && sameBytes (sampleRate, rate) && sameBytes (bpm, tempo);
        }
    } setUpFrom;
    StepControls stepControls;
    double sampleRate = 48000.0;
    double bpm = 120.0;
    double stepQ = 0.25;
    int sequencerLength = 16;
    double gateFraction = 0.8;
    int32_t gateLength = 4800; // samples a gated step sounds
    int32_t gateCountdown = -1;
    int32_t lastStep = -1;
    int32_t lastHeldNote = -1;
    bool wasRunning = false;
};
} // namespace quorvex
