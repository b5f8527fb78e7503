// The effects' delay line against the framework's read-then-write line with
// linear interpolation that it stands in for: the same samples, to the bit.

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include "dsp/FeedbackDelay.h"

#include <cstring>

namespace
{
unsigned bits (float f)
{
    unsigned u;
    std::memcpy (&u, &f, sizeof (u));
    return u;
}
} // namespace

TEST (FeedbackDelay, GivesTheFrameworkLinesSamples)
{
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference { 192000 };
    reference.prepare ({ 48000.0, 512, 2 });
    quorvex::FeedbackDelay line;
    line.prepare();

    juce::Random random (25);
    float feedback = 0.5f, mix = 0.5f;
    for (int n = 0; n < 400000; ++n)
    {
        // New settings now and then: delays from 1 sample to the longest,
        // whole and fractional, as the effects set them at a block's start.
        if (n % 4096 == 0)
        {
            const float delay = n % 3 == 0 ? std::floor (1.0f + random.nextFloat() * 40.0f)
                                           : 1.0f + random.nextFloat() * 191999.0f;
            reference.setDelay (delay);
            line.setDelay (delay);
            feedback = random.nextFloat() * 0.85f;
            mix = random.nextFloat();
        }
        const float x = n % 50000 < 30000 ? random.nextFloat() * 2.0f - 1.0f : 0.0f;

        const float delayed = reference.popSample (0);
        reference.pushSample (0, x + feedback * delayed);
        const float expected = x + mix * (delayed - 0.5f * x);

        ASSERT_EQ (bits (line.step (x, feedback, mix)), bits (expected)) << "sample " << n;
    }
}

TEST (FeedbackDelay, ANonFiniteResultClearsTheLine)
{
    quorvex::FeedbackDelay line;
    line.prepare();
    line.setDelay (10.0f);
    for (int n = 0; n < 20; ++n)
        line.step (0.5f, 0.5f, 1.0f);
    EXPECT_EQ (line.step (std::numeric_limits<float>::infinity(), 0.5f, 1.0f), 0.0f);
    for (int n = 0; n < 30; ++n)
        EXPECT_EQ (line.step (0.0f, 0.5f, 1.0f), 0.0f) << "an echo survived the clearing, step " << n;
}
