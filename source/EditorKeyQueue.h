#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace quorvex
{
// Keys pressed on the editor's keyboard, handed to the audio thread without
// a lock: one writer (the message thread), one reader (the audio thread).
class EditorKeyQueue
{
public:
    struct Key
    {
        int note = 0;
        int velocity = 0; // 0 releases the key
    };

    // Message thread. A key that finds the queue full is dropped.
    void push (Key key) noexcept
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 > 0)
            keys[static_cast<size_t> (scope.startIndex1)] = key;
    }

    // Audio thread: hands every queued key to fn, oldest first.
    template <typename Fn>
    void drain (Fn&& fn) noexcept
    {
        const auto scope = fifo.read (fifo.getNumReady());
        scope.forEach ([&] (int index) { fn (keys[static_cast<size_t> (index)]); });
    }

private:
    static constexpr int kCapacity = 256;
    juce::AbstractFifo fifo { kCapacity };
    std::array<Key, kCapacity> keys {};
};
} // namespace quorvex
