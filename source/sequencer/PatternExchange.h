#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "SeqBanks.h"

namespace quorvex
{
// Hands pattern images between the audio thread, which owns the live
// SeqBanks, and the other threads (state restore, state save, MIDI export).
//
// - post(): a restored image goes to the audio thread, which picks up the
//   latest one with applyPending() at the start of its next block.
// - publish(): the audio thread shows its current image after every change
//   (generate, an applied post); read() returns it.
// - read() also returns a just-posted image that the audio thread has not
//   applied yet, because that image is what the store will hold once it is
//   applied (restore then save with no audio running gives back the restore).
//
// The audio side (applyPending, publish) never waits: each is one atomic
// exchange plus a 2 KB copy. The other side is serialised by a mutex that
// the audio side never touches, so any number of non-audio threads may call
// post() and read(). The two audio-side calls must not run concurrently with
// each other (the constructor and prepareToPlay may call them while no block
// runs). Nothing allocates after construction.
class PatternExchange
{
public:
    using Image = SeqBanks::Image;

    // --- any thread except the audio thread ----------------------------------

    // Queues an image for the audio thread. Sizes other than 2064 are ignored
    // (returns false). Template flags are stored as 1/0, exactly as the
    // store will write them back.
    bool post (const void* data, size_t size) noexcept
    {
        if (data == nullptr || size != SeqBanks::kImageBytes)
            return false;
        std::lock_guard<std::mutex> lock (sideLock);
        Slot& slot = toAudio.writeSlot();
        std::memcpy (slot.bytes.data(), data, SeqBanks::kImageBytes);
        for (size_t i = SeqBanks::kIsTemplateAt; i < SeqBanks::kImageBytes; ++i)
            slot.bytes[i] = slot.bytes[i] != 0 ? 1 : 0;
        slot.postId = ++postCount;
        lastPosted = slot.bytes;
        toAudio.commit();
        return true;
    }

    // A consistent copy of the latest image: the audio thread's last
    // published one, or the last posted one while the audio thread has not
    // applied it yet.
    void read (Image& out) const noexcept
    {
        std::lock_guard<std::mutex> lock (sideLock);
        fromAudio.update();
        const Slot& slot = fromAudio.readSlot();
        // Every published image carries the id of the post it was derived
        // from; an older id means the pending post will overwrite it.
        out = slot.postId >= postCount ? slot.bytes : lastPosted;
    }

    // The latest image loaded into a caller's store (e.g. for the export);
    // only the rows and flags change, not the caller's engine.
    void read (SeqBanks& out) const noexcept
    {
        Image image;
        read (image);
        out.fromBytes (image.data(), image.size());
    }

    // --- audio thread ----------------------------------------------------------

    // At the start of a block: loads the latest posted image into `banks`
    // and publishes it. Returns true when the store changed.
    bool applyPending (SeqBanks& banks) noexcept
    {
        if (! toAudio.update())
            return false;
        const Slot& slot = toAudio.readSlot();
        banks.fromBytes (slot.bytes.data(), slot.bytes.size());
        appliedPostId = slot.postId;
        publish (banks);
        return true;
    }

    // After any change to the audio thread's store.
    void publish (const SeqBanks& banks) noexcept
    {
        Slot& slot = fromAudio.writeSlot();
        banks.toBytes (slot.bytes);
        slot.postId = appliedPostId;
        fromAudio.commit();
    }

private:
    struct Slot
    {
        Image bytes {};
        uint64_t postId = 0;
    };

    // Single-writer, single-reader triple buffer. Writer and reader each own
    // one slot; the third sits in `middle`, with kFresh set when it holds an
    // image the reader has not taken yet. Handing a slot over is one atomic
    // exchange, so neither side ever waits and no slot is touched by both
    // sides at once.
    //
    // Memory orders: commit() exchanges with acq_rel. Its release half makes
    // the slot contents written before it visible to the reader that takes
    // the slot; its acquire half makes the reader's last reads of the slot it
    // gets back happen before the writer overwrites it. update() mirrors that:
    // acquire to see the writer's contents, release to hand its old slot back
    // only after it has finished reading it. The relaxed load in update() is
    // only a hint to skip the exchange when nothing is new; a stale hint just
    // delays pick-up to the next call.
    class TripleBuffer
    {
    public:
        Slot& writeSlot() noexcept { return slots[back]; }
        void commit() noexcept { back = middle.exchange (back | kFresh, std::memory_order_acq_rel) & kIndex; }

        bool update() noexcept
        {
            if ((middle.load (std::memory_order_relaxed) & kFresh) == 0)
                return false;
            front = middle.exchange (front, std::memory_order_acq_rel) & kIndex;
            return true;
        }
        const Slot& readSlot() const noexcept { return slots[front]; }

    private:
        static constexpr uint32_t kIndex = 3;
        static constexpr uint32_t kFresh = 4;

        Slot slots[3];
        alignas (64) std::atomic<uint32_t> middle { 1 };
        alignas (64) uint32_t back = 0;  // writer's slot
        alignas (64) uint32_t front = 2; // reader's slot
    };

    // Non-audio side, guarded by sideLock.
    mutable std::mutex sideLock;
    TripleBuffer toAudio;           // writer: post(); reader: applyPending()
    mutable TripleBuffer fromAudio; // writer: publish(); reader: read()
    uint64_t postCount = 0;         // ids of posts, 1 upwards
    Image lastPosted {};

    // Audio side.
    uint64_t appliedPostId = 0; // id of the post the audio store derives from
};
} // namespace quorvex
