/*
 * Checks that the pattern store, the pattern exchange and the step clock run without heap
 * allocation. The first test shows the counter sees both plain and over-aligned new. The second
 * builds every object before the Counter exists, then loops over the calls the sequencer makes
 * while playing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AllocationCounter.h"
#include "PatternExchange.h"
#include "StepClock.h"

TEST (SequencerNoAllocation, CounterSeesAllocations)
{
    long seen = 0;
    std::unique_ptr<int> p;
    std::unique_ptr<quorvex::PatternExchange> x;
    {
        const allocations::Counter counter;
        p = std::make_unique<int> (3);
        x = std::make_unique<quorvex::PatternExchange>(); // over-aligned
        seen = counter.count();
    }
    // The int takes one allocation and the over-aligned exchange the other, through the aligned
    // operator new; count() is read before the Counter's destructor stops counting.
    EXPECT_EQ (seen, 2);
    EXPECT_EQ (*p, 3);
}

TEST (SequencerNoAllocation, StoreExchangeAndClockNeverAllocate)
{
    auto banks = std::make_unique<quorvex::SeqBanks> (3u);
    auto view = std::make_unique<quorvex::SeqBanks> (4u);
    auto exchange = std::make_unique<quorvex::PatternExchange>();
    auto image = std::make_unique<quorvex::SeqBanks::Image>();

    const allocations::Counter counter;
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
    EXPECT_EQ (counter.count(), 0);
    // Guards against a zero count that holds only because nothing ran: scheduleSteps must have
    // reported steps.
    EXPECT_GT (events, 0);
}
