#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvex
{
// The host transport as one block sees it.
struct HostClock
{
    bool playing = false;
    double ppq = 0.0; // position in quarter notes
    double bpm = 120.0;
};

// Reads the play head; a missing play head, position, tempo or song position
// falls back to a stopped transport at 120 BPM and position 0.
inline HostClock readClock (juce::AudioPlayHead* playHead)
{
    HostClock clock;
    if (playHead == nullptr)
        return clock;
    if (const auto position = playHead->getPosition())
    {
        clock.playing = position->getIsPlaying();
        clock.ppq = position->getPpqPosition().orFallback (0.0);
        clock.bpm = position->getBpm().orFallback (120.0);
    }
    return clock;
}
} // namespace quorvex
