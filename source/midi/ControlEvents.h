#pragma once

#include <array>
#include <cstdint>

namespace quorvex
{
// A controller or pitch-bend message of the current block, at its sample.
struct ControlEv
{
    static constexpr int32_t kPitchBend = 128; // number of a pitch bend

    int32_t pos = 0;    // sample offset in the block
    int32_t number = 0; // controller number 0..127, or kPitchBend
    int32_t value = 0;  // 0..127, or 0..16383 for a bend
};

// The block's controller and bend messages, in arrival order (MIDI buffers
// are time ordered), in a fixed array of their own, so that a flood of them
// never crowds out a note. Past kCapacity only each number's last value is
// kept, to take effect at the block's end: nothing is lost but timing.
class ControlEvents
{
public:
    static constexpr int kCapacity = 128;
    static constexpr int kNumbers = ControlEv::kPitchBend + 1;

    void clear() noexcept
    {
        count = 0;
        if (anyLate)
            late.fill (-1);
        anyLate = false;
    }

    void add (const ControlEv& e) noexcept
    {
        if (e.number < 0 || e.number >= kNumbers)
            return;
        if (count < kCapacity)
        {
            items[static_cast<size_t> (count++)] = e;
            return;
        }
        late[static_cast<size_t> (e.number)] = e.value;
        anyLate = true;
    }

    int size() const noexcept { return count; }
    const ControlEv& operator[] (int i) const noexcept { return items[static_cast<size_t> (i)]; }

    // The last values of the messages that found no room, by number.
    template <typename Apply>
    void forEachLate (Apply&& apply) const noexcept
    {
        if (! anyLate)
            return;
        for (int n = 0; n < kNumbers; ++n)
            if (late[static_cast<size_t> (n)] >= 0)
                apply (ControlEv { 0, n, late[static_cast<size_t> (n)] });
    }

private:
    std::array<ControlEv, kCapacity> items {};
    std::array<int32_t, kNumbers> late = makeEmpty();
    int count = 0;
    bool anyLate = false;

    static constexpr std::array<int32_t, kNumbers> makeEmpty() noexcept
    {
        std::array<int32_t, kNumbers> a {};
        for (auto& v : a)
            v = -1;
        return a;
    }
};
} // namespace quorvex
