#pragma once

#include <cstdint>

namespace quorvexdata
{
// One built-in acid phrase: five rows of sixteen steps, step 0 first.
// Kept byte-sized so the table is exactly 80 bytes a record.
struct AcidTemplate
{
    uint8_t pitch[16];  // chromatic index above the key, 0 = root
    int8_t octave[16];  // octave shift
    uint8_t gate[16];   // 0 = rest, 1 or 2 = note
    uint8_t accent[16]; // 0 or 1
    uint8_t slide[16];  // 0 or 1
};
static_assert (sizeof (AcidTemplate) == 80, "template records are five rows of 16 bytes");

inline constexpr int kNumAcidTemplates = 29;

// The templates the generator draws from.
extern const AcidTemplate acidTemplates[kNumAcidTemplates];
} // namespace quorvexdata
