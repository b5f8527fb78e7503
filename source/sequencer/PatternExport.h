#pragma once

#include "SeqBanks.h"
#include "params/ParamSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace quorvex
{
// One step record as read back from the processor.
struct PublishedStep
{
    int32_t note = -1;
    int32_t accent = 0;
    int32_t slide = 0;
    int32_t gate = 0;
};

using PublishedSteps = std::array<PublishedStep, 16>;

inline constexpr int kExportTicksPerQuarter = 960;

// How many passes of the pattern fill whole 4/4 bars (1 when none within 16 do).
int exportRepetitions (double patternQuarters) noexcept;

// The current pattern as one track at 960 ticks per quarter note: what the
// sequencer last played when it has played any of the pattern's steps since
// the last regeneration, otherwise the pattern computed from the store.
juce::MidiMessageSequence buildPatternSequence (const ParamSnapshot& params, const PublishedSteps& played,
                                                const SeqBanks& banks);

// Writes a one-track Standard MIDI File, replacing any file of that name.
// Returns false, leaving nothing half-written in place, when it cannot.
bool writePatternMidiFile (const juce::MidiMessageSequence& track, const juce::File& file);
} // namespace quorvex
