#pragma once

#include "FastMath.h"

#include <cmath>
#include <cstdint>

namespace quorvex
{
// The bend ranges a player can choose, in semitones each way; the default
// is the General MIDI one.
inline constexpr int kBendRanges[] = { 1, 2, 3, 5, 7, 12, 24 };
inline constexpr int kDefaultBendRange = 2;

inline constexpr bool isBendRange (int semitones) noexcept
{
    for (const int r : kBendRanges)
        if (r == semitones)
            return true;
    return false;
}

// A 14-bit pitch-bend value (0..16383, centre 8192) as a fraction of the
// range, -1..1. The upper half has one step less than the lower, so that
// the wheel's end (16383) reaches the full range exactly, as it does down.
inline double bendFraction (int value14) noexcept
{
    const int v = value14 < 0 ? 0 : (value14 > 16383 ? 16383 : value14);
    return v >= 8192 ? (v - 8192) / 8191.0 : (v - 8192) / 8192.0;
}

// The pitch bend every voice shares: a frequency factor after the glide,
// smoothed in semitones so that a bend sent in coarse steps (or a jump)
// sweeps without audible steps. The voices take it in short runs while it
// moves: its factor at each run's end, and straight steps between. Centred,
// the factor is exactly 1, so sound that was never bent is not touched.
// Audio thread only.
struct PitchBend
{
    static constexpr double kSmoothingSeconds = 0.005;
    // While it moves, the voices take a new factor at least this often.
    static constexpr int kRunSamples = 32;
    // Closer than this (a ten-thousandth of a cent) the bend has arrived.
    static constexpr double kArrived = 1e-6;

    double semitones = 0.0; // where the bend is now
    double target = 0.0;    // where the last message sent it
    double ratio = 1.0;     // 2^(semitones / 12)
    double keep = 0.0;      // the smoother's share of the old value, per sample

    void prepare (double sampleRate) noexcept { keep = std::exp (-1.0 / (kSmoothingSeconds * sampleRate)); }

    bool moving() const noexcept { return semitones != target; }

    // samples further on; the factor there.
    double advance (int samples) noexcept
    {
        if (! moving())
            return ratio;
        semitones = target + (semitones - target) * std::pow (keep, samples);
        if (std::abs (target - semitones) < kArrived || ! std::isfinite (semitones))
            semitones = target;
        ratio = exp2InRange (semitones * (1.0 / 12.0));
        return ratio;
    }
};
} // namespace quorvex
