#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace quorvex
{
// What a host's play head reported for one block, before any repair. Hosts
// fill in different subsets: a DAW may give the position in quarter notes,
// or only the bar and the time in samples.
struct HostPosition
{
    bool playing = false;
    std::optional<double> ppq; // song position in quarter notes
    std::optional<double> bpm;
    std::optional<int64_t> bar;          // bars since the start, counting from 0
    std::optional<int> timeSigNumerator; // with the denominator, the bar's length
    std::optional<int> timeSigDenominator;
    std::optional<int64_t> timeInSamples;
};

// The transport one block runs on: playing flag, the position of its first
// sample and one tempo that every stage of the block uses.
struct HostClock
{
    bool playing = false;
    double ppq = 0.0;
    double bpm = 120.0;
};

inline constexpr double kMinTempo = 20.0;
inline constexpr double kFallbackTempo = 120.0;

// A tempo the clocks can run on: missing, non-finite or not positive gives
// 120, anything slower than 20 BPM runs at 20.
inline double sanitiseTempo (std::optional<double> bpm) noexcept
{
    if (! bpm || ! std::isfinite (*bpm) || ! (*bpm > 0.0))
        return kFallbackTempo;
    return *bpm < kMinTempo ? kMinTempo : *bpm;
}

// Quarter notes in one bar, or nothing for a time signature that is missing
// or makes no sense.
inline std::optional<double> quartersPerBar (const HostPosition& p) noexcept
{
    if (! p.timeSigNumerator || ! p.timeSigDenominator || *p.timeSigNumerator <= 0 || *p.timeSigDenominator <= 0)
        return std::nullopt;
    return *p.timeSigNumerator * 4.0 / *p.timeSigDenominator;
}

// The song position in quarter notes, taken from whatever the host gave:
// the position itself; else the time in samples at the block's tempo; else
// the start of the bar it names. Hosts that describe the transport by bar
// (an LV2 host's time message) may leave the quarter-note position out, and
// the framework's LV2 wrapper passes on the bar number but not the beat
// within the bar, so the sample time is what places a block inside its bar.
// With a tempo that changed earlier in the song the sample time no longer
// maps to quarter notes; the bar number still does, so a sample position
// outside the named bar gives way to the bar's start.
inline std::optional<double> songPosition (const HostPosition& p, double sampleRate, double bpm) noexcept
{
    if (p.ppq && std::isfinite (*p.ppq))
        return *p.ppq;

    std::optional<double> barStart;
    std::optional<double> barLength = quartersPerBar (p);
    if (p.bar && barLength)
        barStart = static_cast<double> (*p.bar) * *barLength;

    if (p.timeInSamples && sampleRate > 0.0)
    {
        const double fromSamples = static_cast<double> (*p.timeInSamples) * bpm / (60.0 * sampleRate);
        constexpr double slack = 1.0e-6; // rounding at the bar line
        if (! barStart || (fromSamples > *barStart - slack && fromSamples < *barStart + *barLength + slack))
            return fromSamples;
    }
    return barStart;
}

// Follows a playing host from block to block. Hosts round the position they
// report (one DAW gives a plug-in 1/1920 of a quarter note, 12.5 samples at
// 120 BPM and 48 kHz), and scheduling steps from a rounded block start moves
// them back and forth by a few samples. So while the host stays within
// kTolerance of where the previous blocks say it must be, the predicted
// position is used; a real jump (relocation, loop, a stop and start) puts the
// clock back on the host's position.
class TransportFollower
{
public:
    // Wider than any host's rounding (half of 1/960 of a quarter note for
    // the coarsest we know), far narrower than the shortest step (1/12) or
    // any relocation a user makes on purpose.
    static constexpr double kTolerance = 1.0 / 256.0;

    // Forget the transport (a new sample rate).
    void reset() noexcept
    {
        following = false;
        last = {};
    }

    // The clock for a block of numSamples samples, given what the host
    // reported at its start.
    HostClock next (const HostPosition& position, int numSamples, double sampleRate) noexcept
    {
        last = follow (position, numSamples, sampleRate);
        return last;
    }

    // The clock for a block the host said nothing about. An LV2 host sends
    // its transport only when it changes (start, stop, relocation, tempo), so
    // such a block goes on as the last one did.
    HostClock carryOn (int numSamples, double sampleRate) noexcept
    {
        if (! following || ! (sampleRate > 0.0))
            return last;
        last.ppq = predictedPosition (sampleRate);
        samplesSinceAnchor += numSamples > 0 ? numSamples : 0;
        return last;
    }

private:
    HostClock follow (const HostPosition& position, int numSamples, double sampleRate) noexcept
    {
        HostClock clock;
        clock.playing = position.playing;
        clock.bpm = sanitiseTempo (position.bpm);
        const auto reported = songPosition (position, sampleRate, clock.bpm);

        if (! clock.playing || ! (sampleRate > 0.0))
        {
            following = false;
            clock.ppq = reported.value_or (0.0);
            return clock;
        }

        if (following)
        {
            const double predicted = predictedPosition (sampleRate);
            if (! reported || std::fabs (*reported - predicted) <= kTolerance)
            {
                // On course. A new tempo starts a new prediction from here:
                // the previous blocks ran at the old one.
                if (clock.bpm != anchorBpm)
                    startAt (predicted, clock.bpm);
            }
            else
            {
                startAt (*reported, clock.bpm);
            }
        }
        else
        {
            startAt (reported.value_or (0.0), clock.bpm);
        }

        clock.ppq = predictedPosition (sampleRate);
        samplesSinceAnchor += numSamples > 0 ? numSamples : 0;
        return clock;
    }

    // Computed as a steady host computes its own position (start plus
    // samples over samples per quarter note), so that such a host and this
    // clock agree to the last bit.
    double predictedPosition (double sampleRate) const noexcept
    {
        return anchorPpq + static_cast<double> (samplesSinceAnchor) / (sampleRate * 60.0 / anchorBpm);
    }

    void startAt (double ppq, double bpm) noexcept
    {
        following = true;
        anchorPpq = ppq;
        anchorBpm = bpm;
        samplesSinceAnchor = 0;
    }

    bool following = false;
    double anchorPpq = 0.0;
    double anchorBpm = kFallbackTempo;
    int64_t samplesSinceAnchor = 0;
    HostClock last; // what the previous block ran on
};
} // namespace quorvex
