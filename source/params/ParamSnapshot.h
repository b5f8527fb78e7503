#pragma once

#include <cstddef>

#include "ParameterTable.h"

#include <string_view>

// The raw values of all 55 parameters, read at the start of a block.
// Every per-block DSP setting is derived from one of these snapshots, so the
// kernels never touch the parameter tree and tests can build one by hand.
//
// Members carry the parameter identifiers unchanged so that a reader can match
// them with the host's parameter list. Integer, choice and switch parameters
// arrive as whole-numbered floats, exactly as the parameter tree stores them.

namespace quorvex
{
struct ParamSnapshot
{
    // One field per parameter, named by its identifier, at its default.
#define QUORVEX_SNAPSHOT_FIELD(id, name, kind, minimum, maximum, defaultValue, labels) float id = defaultValue;
    QUORVEX_PARAMETERS (QUORVEX_SNAPSHOT_FIELD)
#undef QUORVEX_SNAPSHOT_FIELD

    // Choice and integer values are read by truncation toward zero.
    int modelIndex() const noexcept
    {
        const int m = static_cast<int> (model);
        return m < 0 ? 0 : (m >= kNumModels ? kNumModels - 1 : m);
    }
    static bool isOn (float v) noexcept { return v > 0.5f; }
};

// The fields are the parameters in host order, one float each and nothing
// between them, so a snapshot can be filled as one array of values.
namespace snapshotLayout
{
enum Index : size_t
{
#define QUORVEX_SNAPSHOT_INDEX(id, ...) id,
    QUORVEX_PARAMETERS (QUORVEX_SNAPSHOT_INDEX)
#undef QUORVEX_SNAPSHOT_INDEX
};
#define QUORVEX_SNAPSHOT_OFFSET(id, ...) static_assert (offsetof (ParamSnapshot, id) == Index::id * sizeof (float));
QUORVEX_PARAMETERS (QUORVEX_SNAPSHOT_OFFSET)
#undef QUORVEX_SNAPSHOT_OFFSET
static_assert (sizeof (ParamSnapshot) == kNumParameters * sizeof (float));
} // namespace snapshotLayout

// Identifier of each parameter and the snapshot member that receives it, in
// host order.
struct SnapshotField
{
    const char* id;
    float ParamSnapshot::*member;
};

inline constexpr SnapshotField kSnapshotFields[] = {
#define QUORVEX_SNAPSHOT_ENTRY(id, name, kind, minimum, maximum, defaultValue, labels) { #id, &ParamSnapshot::id },
    QUORVEX_PARAMETERS (QUORVEX_SNAPSHOT_ENTRY)
#undef QUORVEX_SNAPSHOT_ENTRY
};
static_assert (sizeof (kSnapshotFields) / sizeof (kSnapshotFields[0]) == kNumParameters);

// Host index of a parameter identifier, -1 if there is none.
constexpr int paramIndex (std::string_view id) noexcept
{
    for (int i = 0; i < kNumParameters; ++i)
        if (id == kSnapshotFields[i].id)
            return i;
    return -1;
}
} // namespace quorvex
