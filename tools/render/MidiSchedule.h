#pragma once

#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvex::render
{
// Every MIDI event of a render, with its time in samples from the render's
// start, handed out block by block.
class MidiSchedule
{
public:
    // Reads the MIDI file (if any) and adds the quick notes. Fails with a
    // one-line message for an unreadable or invalid file.
    bool build (const RenderOptions& options, juce::String& error);

    // Adds the events of [blockStart, blockStart + numSamples) to midi.
    void fillBlock (juce::MidiBuffer& midi, juce::int64 blockStart, int numSamples);

    int getNumEvents() const { return sequence.getNumEvents(); }

private:
    juce::MidiMessageSequence sequence;
    int nextIndex = 0;
};
} // namespace quorvex::render
