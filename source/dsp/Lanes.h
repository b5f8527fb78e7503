#pragma once

// Voices side by side. The per-sample voice work (VoiceLanes.h and the
// filters) runs as loops over lanes, one lane per voice, written so that the
// compiler turns them into vector code: no branches (selections instead), no
// library calls. The voice
// engine's sample loop is compiled per instruction set, so these loops use
// SSE2, AVX2 or AVX-512 lanes as the processor allows.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvex
{
// Six voices, padded to a whole AVX-512 vector (two AVX2 vectors).
inline constexpr int kVoiceLanes = 8;

// std::min and std::max by value, which the vectoriser turns into selects
// (the reference-returning library versions keep it from doing so).
inline double lesser (double a, double b) noexcept { return b < a ? b : a; }
inline double greater (double a, double b) noexcept { return a < b ? b : a; }

// Whether any of the lanes' marks (0 or a positive count) is set: one test
// for all lanes, as an or over their bits, which vectorises.
template <int N>
inline bool anyLane (const double (&marks)[N]) noexcept
{
    uint64_t any = 0;
#pragma GCC unroll 1 // a loop, which the vectoriser reduces; unrolled, it stays scalar
    for (int i = 0; i < N; ++i)
    {
        uint64_t bits;
        std::memcpy (&bits, &marks[i], sizeof bits);
        any |= bits;
    }
    return any != 0;
}

// A mark per lane (the voice sounds, a section broke, a stage ends): 1 or
// 0, as wide as the lanes' numbers, so that the vectoriser keeps the marks
// in the same registers as the values they select. The lanes' loops write
// `mark` as a selection of 1 or 0 next to the values it is found from: in
// that shape the vectoriser keeps it in vector registers (a helper taking
// the condition as an argument costs several instructions a sample).
template <int N>
struct LaneMask
{
    double mark[N] {};

    bool operator[] (int i) const noexcept { return mark[i] != 0.0; }
    void clear (int i) noexcept { mark[i] = 0.0; }
    // Any lane marked: one test for all lanes.
    bool any() const noexcept { return anyLane (mark); }
};

// One number of a lane's state and its value after this sample.
template <int N>
struct LaneUpdate
{
    double (&lane)[N];
    double next;
};

// A lane's state update, committed at once: each number takes its next
// value where `on` (the voice sounds), and keeps its own elsewhere.
template <int N, std::size_t K>
inline void commit (bool on, int i, const LaneUpdate<N> (&updates)[K]) noexcept
{
#pragma GCC unroll 16 // straight-line code, so that the loop over the lanes vectorises
    for (const auto& u : updates)
        u.lane[i] = on ? u.next : u.lane[i];
}

// How the "TB-303" and "Vazarov" filter finds its lanes' coefficients on a
// sample: for every lane, as the cutoffs move from sample to sample, or only
// when a lane's cutoff or accent, or the settings, moved since (the
// "Vazarov" stepper holds a voice's cutoff for a hundred samples and more).
enum class Retune
{
    always,
    whenMoved
};

// The bits in which two values differ: none when they are the same number
// (the same NaN included). Or-ed over lanes, one test tells whether any
// lane's value moved; it vectorises as integer operations.
inline uint64_t bitsChanged (double a, double b) noexcept
{
    uint64_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x ^ y;
}

// False for infinities and NaN, without a library call.
inline bool isFiniteValue (double x) noexcept { return x - x == 0.0; }
} // namespace quorvex
