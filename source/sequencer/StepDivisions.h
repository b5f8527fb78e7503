#pragma once

namespace quorvex
{
// Step lengths of the `seq_div` choice, with its labels in the same order.
inline constexpr int kNumDivisions = 15;
inline constexpr const char* kDivNames[kNumDivisions] = { "1/32t", "1/32", "1/16t", "1/16", "1/8t",
                                                          "1/8",   "1/4t", "3/16",  "1/4",  "5/16",
                                                          "1/2t",  "3/8",  "1/2",   "3/4",  "1/1" };
// Length of one step in quarter notes.
inline constexpr float kDivQuarters[kNumDivisions] = { 1.0f / 12.0f, 1.0f / 8.0f, 1.0f / 6.0f, 1.0f / 4.0f,
                                                       1.0f / 3.0f,  1.0f / 2.0f, 2.0f / 3.0f, 3.0f / 4.0f,
                                                       1.0f,         5.0f / 4.0f, 4.0f / 3.0f, 3.0f / 2.0f,
                                                       2.0f,         3.0f,        4.0f };

// The same step lengths as exact doubles, for the MIDI export.
inline constexpr double kDivQ[kNumDivisions] = { 1.0 / 12.0, 1.0 / 8.0, 1.0 / 6.0, 1.0 / 4.0, 1.0 / 3.0,
                                                 1.0 / 2.0,  2.0 / 3.0, 3.0 / 4.0, 1.0,       5.0 / 4.0,
                                                 4.0 / 3.0,  3.0 / 2.0, 2.0,       3.0,       4.0 };

// Key names of the `seq_key` choice, C first.
inline constexpr const char* kKeys[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
} // namespace quorvex
