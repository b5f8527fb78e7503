#pragma once

#include "CalibrationTables.h"

#include <cmath>

namespace quorvex
{
inline constexpr int kNumSyncDivisions = 11;

// Which synced note length a control picks, 0 (shortest) to 10: its raw value
// rounded, halves away from zero. A control whose top means faster (the LFO
// rate) counts from the longest length down instead.
enum class SyncDirection
{
    higherIsLonger, // delay and reverb time
    higherIsFaster, // LFO rate
};

inline int syncDivisionIndex (float rawValue, SyncDirection direction) noexcept
{
    const long n = std::lround (rawValue);
    const int clamped = n < 0 ? 0 : (n > kNumSyncDivisions - 1 ? kNumSyncDivisions - 1 : static_cast<int> (n));
    return direction == SyncDirection::higherIsFaster ? kNumSyncDivisions - 1 - clamped : clamped;
}

// The length in quarter notes and the name of a division.
inline double syncDivisionQuarters (int index) noexcept { return quorvexdata::kSyncDivQ[index]; }
inline const char* syncDivisionLabel (int index) noexcept { return quorvexdata::kSyncDivLabels[index]; }
} // namespace quorvex
