#pragma once

#include <cstdint>

namespace quorvex
{
// Bank played by each `seq_mode` (index = mode - 1).
inline constexpr int32_t modePerm[16] = { 2, 0, 5, 3, 1, 8, 6, 4, 11, 9, 7, 14, 12, 10, 13, 15 };

// Pitch class (0..11 above the key) to the scale degree it plays.
inline constexpr int32_t scaleSnapMin[12] = { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 11, 11 };
inline constexpr int32_t scaleSnapMaj[12] = { 0, 0, 2, 2, 4, 5, 5, 7, 8, 8, 11, 11 };
} // namespace quorvex
