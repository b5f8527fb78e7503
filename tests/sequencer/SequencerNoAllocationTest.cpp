#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "PatternExchange.h"
#include "StepClock.h"

// Counts every heap allocation of this binary while `counting` is set; the
// global operators are replaced, so this test is an executable of its own.
namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

void* allocate (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t align)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t> (align);
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

TEST (SequencerNoAllocation, CounterSeesAllocations)
{
    allocations = 0;
    counting = true;
    auto p = std::make_unique<int> (3);
    auto x = std::make_unique<quorvex::PatternExchange>(); // over-aligned
    counting = false;
    EXPECT_EQ (allocations.load(), 2);
    EXPECT_EQ (*p, 3);
}

TEST (SequencerNoAllocation, StoreExchangeAndClockNeverAllocate)
{
    auto banks = std::make_unique<quorvex::SeqBanks> (3u);
    auto view = std::make_unique<quorvex::SeqBanks> (4u);
    auto exchange = std::make_unique<quorvex::PatternExchange>();
    auto image = std::make_unique<quorvex::SeqBanks::Image>();

    allocations = 0;
    counting = true;
    int events = 0;
    for (int i = 0; i < 5; ++i)
    {
        banks->generate (0.0f);
        banks->toBytes (*image);
        banks->fromBytes (image->data(), image->size());
        exchange->publish (*banks);
        exchange->post (image->data(), image->size());
        exchange->read (*image);
        exchange->read (*view);
        exchange->applyPending (*banks);

        quorvex::StepClockInput in;
        in.ppq = 0.1 * i;
        in.numSamples = 48000;
        in.room = 190;
        events += quorvex::scheduleSteps (in, [] (int32_t, int32_t) {});
        const auto c = quorvex::makeStepControls (quorvex::ParamSnapshot {});
        events += quorvex::resolveStep (*banks, c, i).gate >= 0 ? 0 : 1;
    }
    counting = false;
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (events, 0);
}
