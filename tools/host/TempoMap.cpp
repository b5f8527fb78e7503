#include "TempoMap.h"

#include <algorithm>

namespace quorvex::host
{
TempoMap::TempoMap (double bpm, std::vector<TempoChange> changes) : firstBpm (bpm), sorted (std::move (changes))
{
    // Of two changes at one position the one given last wins.
    std::stable_sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.ppq < b.ppq; });
}

double TempoMap::bpmAt (double ppq) const noexcept
{
    double bpm = firstBpm;
    for (const auto& c : sorted)
        if (c.ppq <= ppq)
            bpm = c.bpm;
    return bpm;
}

double TempoMap::samplesFor (double from, double quarters, double sampleRate) const noexcept
{
    double bpm = bpmAt (from);
    double position = from;
    double samples = 0.0;
    for (const auto& c : sorted)
    {
        if (c.ppq <= position)
            continue;
        const double toChange = c.ppq - position;
        if (quarters <= toChange)
            break;
        samples += toChange * (sampleRate * 60.0 / bpm);
        quarters -= toChange;
        position = c.ppq;
        bpm = c.bpm;
    }
    // Without a change on the way this is the plain quarters * samples per quarter.
    return samples + quarters * (sampleRate * 60.0 / bpm);
}
} // namespace quorvex::host
