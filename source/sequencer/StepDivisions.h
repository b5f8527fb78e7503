#pragma once

#include "params/ParameterTable.h"

namespace quorvex
{
// Step lengths of the `seq_div` choice, in the order of its labels
// (kDivNames). Length of one step in quarter notes.
inline constexpr float kDivQuarters[kNumDivisions] = { 1.0f / 12.0f, 1.0f / 8.0f, 1.0f / 6.0f, 1.0f / 4.0f, 1.0f / 3.0f,
                                                       1.0f / 2.0f,  2.0f / 3.0f, 3.0f / 4.0f, 1.0f,        5.0f / 4.0f,
                                                       4.0f / 3.0f,  3.0f / 2.0f, 2.0f,        3.0f,        4.0f };

// The same step lengths as exact doubles, for the MIDI export.
inline constexpr double kDivQ[kNumDivisions] = { 1.0 / 12.0, 1.0 / 8.0, 1.0 / 6.0, 1.0 / 4.0, 1.0 / 3.0,
                                                 1.0 / 2.0,  2.0 / 3.0, 3.0 / 4.0, 1.0,       5.0 / 4.0,
                                                 4.0 / 3.0,  3.0 / 2.0, 2.0,       3.0,       4.0 };
} // namespace quorvex
