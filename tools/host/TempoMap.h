#pragma once

// A song's tempo as a host keeps it: a first tempo and changes at positions
// in quarter notes, constant in between. The offline play head moves through
// it block by block, and the renderer places MIDI by it.

#include <vector>

namespace quorvex::host
{
struct TempoChange
{
    double ppq = 0.0; // from this position on
    double bpm = 120.0;
};

class TempoMap
{
public:
    TempoMap (double firstBpm, std::vector<TempoChange> changes);

    // The tempo at a position (a change counts from its own position on).
    double bpmAt (double ppq) const noexcept;

    // Samples from the position `from` to `quarters` quarter notes later.
    double samplesFor (double from, double quarters, double sampleRate) const noexcept;

    const std::vector<TempoChange>& changes() const noexcept { return sorted; }

private:
    double firstBpm;
    std::vector<TempoChange> sorted;
};
} // namespace quorvex::host
