#pragma once

#include <cmath>

namespace quorvex
{
// Oscillator frequency of a MIDI note. The scale is stretched like the
// original's: 8.9 cents sharp per octave below note 48, 3 cents flat per
// octave above it.
inline double notePitchHz (int note) noexcept
{
    const double centsPerOctave = note < 49 ? 8.9 : -3.0;
    const double semitones = (note - 69) + std::abs (note - 48) * centsPerOctave / 1200.0;
    return 440.0 * std::pow (2.0, semitones / 12.0);
}
} // namespace quorvex
