#pragma once

#include <cmath>
#include <cstdint>

#include "StepDivisions.h"
#include "StepResolution.h"

namespace quorvex
{
// Step length in quarter notes for a raw `seq_div` value (the table's float,
// widened).
inline double stepQuarters (float seqDiv) noexcept
{
    return static_cast<double> (kDivQuarters[truncParam (seqDiv, 0, kNumDivisions - 1)]);
}

// Pattern length in steps for a raw `seq_length` value, 1..16.
inline int readSeqLength (float seqLength) noexcept { return truncParam (seqLength, 1, 16); }

// Gate length as a fraction of a step, from raw `seq_gate` (per cent).
inline double gateFraction (float seqGate) noexcept { return static_cast<double> (seqGate) / 100.0; }

// bpm is clamped again so the clock never runs below 20 BPM.
inline double samplesPerQuarter (double sampleRate, double bpm) noexcept
{
    return sampleRate * 60.0 / (bpm < 20.0 ? 20.0 : bpm);
}

// Samples a gated note lasts: never fewer than 16, however short the step.
inline int32_t gateSamples (double gateFrac, double stepQ, double samplesPerQuarter) noexcept
{
    const double n = std::trunc (gateFrac * stepQ * samplesPerQuarter);
    if (! (n > 16.0))
        return 16;
    return n >= 2147483647.0 ? 2147483647 : static_cast<int32_t> (n);
}

struct StepClockInput
{
    double ppq = 0.0;   // host position at the block's first sample, in quarter notes
    double bpm = 120.0; // already raised to at least 20
    double sampleRate = 48000.0;
    double stepQ = 0.25; // step length in quarter notes
    int len = 16;        // pattern length; held inside 1..16
    int lastStep = -1;   // step handled last, -1 = none
    int numSamples = 0;  // block length
    int room = 0;        // free places in the block's event list
};

// Schedules the steps that start in this block, in order, calling
// emit(int32_t samplePos, int32_t step) for each; returns how many it emitted
// (never more than in.room). First comes the step under the play head, at
// sample 0, unless it is the one handled last (so a fresh start, a loop or a
// relocation picks it up); then every later boundary that lands inside the
// block. Step indices are taken with a floored modulo, so positions before
// zero (pre-roll) still give steps in 0..len-1.
template <typename Emit>
inline int scheduleSteps (const StepClockInput& in, Emit&& emit) noexcept
{
    if (in.room <= 0 || ! (in.stepQ > 0.0) || ! std::isfinite (in.ppq) || ! std::isfinite (in.bpm)
        || ! (in.sampleRate > 0.0))
        return 0;
    const double beat = in.ppq / in.stepQ;
    if (! (std::fabs (beat) < 1.0e15)) // keeps the step count exact in an int64
        return 0;

    const int len = in.len < 1 ? 1 : (in.len > 16 ? 16 : in.len);
    const double spq = samplesPerQuarter (in.sampleRate, in.bpm);
    int room = in.room;
    int emitted = 0;

    const int64_t cur = static_cast<int64_t> (std::floor (beat));
    const int s = floorMod (cur, len);
    if (s != in.lastStep)
    {
        emit (int32_t { 0 }, static_cast<int32_t> (s));
        --room;
        ++emitted;
    }

    double t = static_cast<double> (cur + 1) * in.stepQ;
    while (room > 0)
    {
        const double x = (t - in.ppq) * spq;
        if (! (x < static_cast<double> (in.numSamples))) // also keeps llround in range
            break;
        const long long p = std::llround (x); // halves away from zero
        if (p >= in.numSamples)
            break;
        const int64_t stepCount = static_cast<int64_t> (std::llround (t / in.stepQ));
        emit (static_cast<int32_t> (p < 0 ? 0 : p), static_cast<int32_t> (floorMod (stepCount, len)));
        --room;
        ++emitted;
        t += in.stepQ;
    }
    return emitted;
}
} // namespace quorvex
