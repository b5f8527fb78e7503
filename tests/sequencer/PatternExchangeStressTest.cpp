#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "PatternExchange.h"

using quorvex::PatternExchange;
using quorvex::SeqBanks;

namespace
{
// Every image carries its own id in bytes 0-7 and fills the rest from it, so
// a torn image (parts of two different ones) is caught. The id says who made
// it: bits 32 up = the post it derives from, bit 0 = made by the audio side,
// bits 1-31 = the audio side's own change counter.
uint64_t mix (uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

uint8_t cell (uint64_t id, size_t i) { return static_cast<uint8_t> (mix (id * 4099u + i) & 0xffu); }

void makeImage (uint64_t id, SeqBanks::Image& img)
{
    for (size_t i = 0; i < 8; ++i)
        img[i] = static_cast<uint8_t> ((id >> (8 * i)) & 0xffu);
    for (size_t i = 8; i < 2048; ++i)
        img[i] = cell (id, i);
    for (size_t i = 2048; i < 2064; ++i)
        img[i] = cell (id, i) & 1u;
}

// Returns false when the image is not exactly one whole image; sets id.
bool consistent (const SeqBanks::Image& img, uint64_t& id)
{
    id = 0;
    for (size_t i = 0; i < 8; ++i)
        id |= static_cast<uint64_t> (img[i]) << (8 * i);
    for (size_t i = 8; i < 2048; ++i)
        if (img[i] != cell (id, i))
            return false;
    for (size_t i = 2048; i < 2064; ++i)
        if (img[i] != (cell (id, i) & 1u))
            return false;
    return true;
}

uint64_t postOf (uint64_t id) { return id >> 32; }
bool madeByAudio (uint64_t id) { return (id & 1u) != 0; }

struct Counters
{
    std::atomic<long> posts { 0 }, reads { 0 }, applies { 0 }, publishes { 0 }, otherReads { 0 };
    std::atomic<long> torn { 0 }, stale { 0 }, wrongApply { 0 };
};
} // namespace

TEST (PatternExchangeStress, BothSidesHammeredNoTornOrStaleImages)
{
    // Heap: the exchange and the stores are a few kilobytes each.
    auto exchange = std::make_unique<PatternExchange>();
    Counters n;
    std::atomic<bool> stop { false };

    // As the processor's constructor does: publish the first store before
    // any other thread runs.
    {
        auto first = std::make_unique<SeqBanks> (1u);
        SeqBanks::Image img {};
        makeImage (1u, img);
        first->fromBytes (img.data(), img.size());
        exchange->publish (*first);
    }

    // Audio side: picks up posts and keeps changing its own store.
    std::thread audio ([&] {
        auto banks = std::make_unique<SeqBanks> (1u);
        SeqBanks::Image img {};
        uint64_t applied = 0;
        uint64_t changes = 0;
        while (! stop.load (std::memory_order_relaxed))
        {
            if (exchange->applyPending (*banks))
            {
                n.applies.fetch_add (1, std::memory_order_relaxed);
                banks->toBytes (img);
                uint64_t id = 0;
                if (! consistent (img, id))
                    n.torn.fetch_add (1, std::memory_order_relaxed);
                else if (madeByAudio (id) || postOf (id) <= applied)
                    n.wrongApply.fetch_add (1, std::memory_order_relaxed);
                else
                    applied = postOf (id);
            }
            for (int k = 0; k < 3; ++k)
            {
                ++changes;
                makeImage ((applied << 32) | ((changes & 0x7fffffffu) << 1) | 1u, img);
                banks->fromBytes (img.data(), img.size());
                exchange->publish (*banks);
                n.publishes.fetch_add (1, std::memory_order_relaxed);
            }
        }
    });

    // Message side: posts restores and reads. Being the only poster, it knows
    // the newest post id, and every read must derive from exactly that post.
    std::thread message ([&] {
        SeqBanks::Image img {};
        SeqBanks::Image seen {};
        uint64_t posted = 0;
        uint64_t round = 0;
        while (! stop.load (std::memory_order_relaxed))
        {
            ++round;
            if (round % 3 == 0)
            {
                ++posted;
                makeImage (posted << 32, img);
                exchange->post (img.data(), img.size());
                n.posts.fetch_add (1, std::memory_order_relaxed);
            }
            exchange->read (seen);
            n.reads.fetch_add (1, std::memory_order_relaxed);
            uint64_t id = 0;
            if (! consistent (seen, id))
                n.torn.fetch_add (1, std::memory_order_relaxed);
            else if (postOf (id) != posted)
                n.stale.fetch_add (1, std::memory_order_relaxed);
        }
    });

    // Another non-audio reader (a host saving state from its own thread):
    // whole images, and never going back to an older post.
    std::thread other ([&] {
        SeqBanks::Image seen {};
        uint64_t newest = 0;
        while (! stop.load (std::memory_order_relaxed))
        {
            exchange->read (seen);
            n.otherReads.fetch_add (1, std::memory_order_relaxed);
            uint64_t id = 0;
            if (! consistent (seen, id))
                n.torn.fetch_add (1, std::memory_order_relaxed);
            else if (postOf (id) < newest)
                n.stale.fetch_add (1, std::memory_order_relaxed);
            else
                newest = postOf (id);
            std::this_thread::yield();
        }
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    stop.store (true);
    audio.join();
    message.join();
    other.join();

    EXPECT_EQ (n.torn.load(), 0);
    EXPECT_EQ (n.stale.load(), 0);
    EXPECT_EQ (n.wrongApply.load(), 0);
    EXPECT_GT (n.posts.load(), 100);
    EXPECT_GT (n.applies.load(), 10);
    EXPECT_GT (n.publishes.load(), 100);
    EXPECT_GT (n.reads.load(), 100);
    EXPECT_GT (n.otherReads.load(), 10);
    std::printf ("posts %ld, applies %ld, publishes %ld, reads %ld + %ld\n", n.posts.load(), n.applies.load(),
                 n.publishes.load(), n.reads.load(), n.otherReads.load());
}
