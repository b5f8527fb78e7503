#pragma once

#include <array>
#include <cstdint>

namespace quorvex
{
// One event of the current block: a MIDI key or a sequencer step, placed at a
// sample offset inside the block.
struct Ev
{
    enum Kind : int32_t
    {
        noteOn = 0,
        noteOff = 1,
        sequencerStep = 2
    };

    int32_t pos = 0;   // sample offset in the block
    int32_t kind = 0;  // Kind
    int32_t value = 0; // note number, or step index for a sequencer step
    int32_t vel = 0;   // MIDI velocity; 0 for note-offs and steps
};

// The block's events in a fixed array: a block never holds more than
// kCapacity, and whatever arrives after that is dropped.
class BlockEvents
{
public:
    static constexpr int kCapacity = 190;

    void clear() noexcept { count = 0; }
    bool full() const noexcept { return count == kCapacity; }
    int size() const noexcept { return count; }
    const Ev& operator[] (int i) const noexcept { return items[static_cast<size_t> (i)]; }

    bool add (const Ev& e) noexcept
    {
        if (full())
            return false;
        items[static_cast<size_t> (count++)] = e;
        return true;
    }

    // Stable, in place and allocation-free: events sharing an offset keep
    // their arrival order, so a note-off followed by a note-on of the same key
    // stays a retrigger. The list arrives nearly sorted (MIDI buffers are time
    // ordered), where insertion sort is linear.
    void sortByPosition() noexcept
    {
        for (size_t i = 1; i < static_cast<size_t> (count); ++i)
        {
            const Ev e = items[i];
            size_t j = i;
            while (j > 0 && items[j - 1].pos > e.pos)
            {
                items[j] = items[j - 1];
                --j;
            }
            items[j] = e;
        }
    }

private:
    std::array<Ev, kCapacity> items {};
    int count = 0;
};
} // namespace quorvex
