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

// A sample time on the host's timeline whose position in quarter notes is
// known.
struct TimelinePoint
{
    int64_t frame = 0;
    double ppq = 0.0;
};

// Whether ppq lies in the bar the host named; true when it named none.
inline bool inReportedBar (const HostPosition& p, double ppq) noexcept
{
    const auto barLength = quartersPerBar (p);
    if (! p.bar || ! barLength)
        return true;
    const double barStart = static_cast<double> (*p.bar) * *barLength;
    constexpr double slack = 1.0e-6; // rounding at the bar line
    return ppq > barStart - slack && ppq < barStart + *barLength + slack;
}

// The song position in quarter notes, taken from whatever the host gave:
// the position itself; else the time in samples, counted at the block's
// tempo from a point of known position (`known`, then the song's start);
// else the start of the bar it names. Hosts that describe the transport by
// bar (an LV2 host's time message) may leave the quarter-note position out,
// and the framework's LV2 wrapper passes on the bar number but not the beat
// within the bar, so the sample time is what places a block inside its bar.
// Counting at one tempo is only right where the tempo has not changed in
// between, so a count that falls outside the named bar is not taken: the
// next one is, and in the end the bar's start.
inline std::optional<double> songPosition (const HostPosition& p, double sampleRate, double bpm,
                                           std::optional<TimelinePoint> known = std::nullopt) noexcept
{
    if (p.ppq && std::isfinite (*p.ppq))
        return *p.ppq;

    if (p.timeInSamples && sampleRate > 0.0)
    {
        const double samplesPerQuarter = sampleRate * 60.0 / bpm;
        for (const auto from : { known, std::optional<TimelinePoint> (TimelinePoint {}) })
        {
            if (! from)
                continue;
            const double counted = from->ppq + static_cast<double> (*p.timeInSamples - from->frame) / samplesPerQuarter;
            if (inReportedBar (p, counted))
                return counted;
        }
    }

    const auto barLength = quartersPerBar (p);
    if (p.bar && barLength)
        return static_cast<double> (*p.bar) * *barLength;
    return std::nullopt;
}

// Follows a playing host from block to block. Hosts round the position they
// report (one DAW gives a plug-in 1/1920 of a quarter note, 12.5 samples at
// 120 BPM and 48 kHz), and scheduling steps from a rounded block start moves
// them back and forth by a few samples. So while the host stays where the
// previous blocks say it must be, the predicted position is used; a real
// jump (relocation, loop, a stop and start) puts the clock back on the
// host's position.
//
// Where the host gives no quarter-note position, its time in samples shows
// whether the transport rolled on: the prediction, which starts afresh at
// every new tempo, stays as long as it lies in the bar the host names. Only
// after a jump is a position worked out from the sample time, counted from
// where the clock last took up a tempo.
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
        anchorFrame.reset();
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
        std::optional<TimelinePoint> known;
        if (anchorFrame)
            known = TimelinePoint { *anchorFrame, anchorPpq };
        const auto reported = songPosition (position, sampleRate, clock.bpm, known);

        if (! clock.playing || ! (sampleRate > 0.0))
        {
            following = false;
            clock.ppq = reported.value_or (0.0);
            return clock;
        }

        if (following && onCourse (position, reported, sampleRate))
        {
            // A new tempo starts a new prediction from here: the previous
            // blocks ran at the old one.
            if (clock.bpm != anchorBpm)
                startAt (predictedPosition (sampleRate), clock.bpm, predictedFrame());
        }
        else
        {
            startAt (reported.value_or (0.0), clock.bpm, position.timeInSamples);
        }

        clock.ppq = predictedPosition (sampleRate);
        samplesSinceAnchor += numSamples > 0 ? numSamples : 0;
        return clock;
    }

    // Whether the host is where the previous blocks say it must be.
    bool onCourse (const HostPosition& position, std::optional<double> reported, double sampleRate) const noexcept
    {
        const double predicted = predictedPosition (sampleRate);
        if (position.ppq && std::isfinite (*position.ppq))
            return std::fabs (*reported - predicted) <= kTolerance;
        if (position.timeInSamples && *position.timeInSamples != predictedFrame())
            return false;
        return inReportedBar (position, predicted);
    }

    // Computed as a steady host computes its own position (start plus
    // samples over samples per quarter note), so that such a host and this
    // clock agree to the last bit.
    double predictedPosition (double sampleRate) const noexcept
    {
        return anchorPpq + static_cast<double> (samplesSinceAnchor) / (sampleRate * 60.0 / anchorBpm);
    }

    // The host's sample time at the predicted position, if the anchor has one.
    std::optional<int64_t> predictedFrame() const noexcept
    {
        if (! anchorFrame)
            return std::nullopt;
        return *anchorFrame + samplesSinceAnchor;
    }

    void startAt (double ppq, double bpm, std::optional<int64_t> frame) noexcept
    {
        following = true;
        anchorPpq = ppq;
        anchorBpm = bpm;
        anchorFrame = frame;
        samplesSinceAnchor = 0;
    }

    bool following = false;
    double anchorPpq = 0.0;
    double anchorBpm = kFallbackTempo;
    std::optional<int64_t> anchorFrame; // the host's sample time at anchorPpq
    int64_t samplesSinceAnchor = 0;
    HostClock last; // what the previous block ran on
};
} // namespace quorvex
