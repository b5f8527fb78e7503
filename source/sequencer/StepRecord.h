#pragma once

#include <atomic>
#include <cstdint>

namespace quorvex
{
// What the sequencer last played on one step. Written field by field by the
// audio thread and read by the MIDI export on the message thread, so a reader
// may see fields of two different updates; each field on its own is whole.
struct StepRecord
{
    std::atomic<int32_t> note { -1 }; // MIDI note played, -1 = none
    std::atomic<int32_t> accent { 0 };
    std::atomic<int32_t> slide { 0 };
    std::atomic<int32_t> gate { 0 }; // stored gate value, 0 = rest
};
} // namespace quorvex
