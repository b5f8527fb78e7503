/*
 * Checks how the exchange passes 2064-byte images between a non-audio side, which posts restores
 * and reads, and an audio side, which publishes its store and applies pending posts. A post shows
 * in reads at once and outranks any later publish until applyPending copies it into the audio
 * store. Of several posts only the newest is applied, and it is applied once. Wrong sizes and null
 * are refused. Reading into a store copies its rows but leaves its engine alone. The helpers build
 * or capture whole images so that each check compares all bytes.
 */
#include <gtest/gtest.h>

#include "PatternExchange.h"

using quorvex::PatternExchange;
using quorvex::SeqBanks;

namespace
{
// Sets all 2048 row bytes to rowByte and the 16 flag bytes to flagByte, so one value is enough to
// tell two images apart.
SeqBanks::Image filled (uint8_t rowByte, uint8_t flagByte)
{
    SeqBanks::Image img {};
    for (size_t i = 0; i < 2048; ++i)
        img[i] = rowByte;
    for (size_t i = 2048; i < 2064; ++i)
        img[i] = flagByte;
    return img;
}

SeqBanks::Image imageOf (const SeqBanks& sb)
{
    SeqBanks::Image img {};
    sb.toBytes (img);
    return img;
}

SeqBanks::Image readImage (const PatternExchange& x)
{
    SeqBanks::Image img {};
    x.read (img);
    return img;
}
} // namespace

TEST (PatternExchange, ReadSeesAPostBeforeTheAudioThreadRuns)
{
    PatternExchange x;
    SeqBanks audio (1u);
    audio.generate (0.0f);
    x.publish (audio);
    EXPECT_EQ (readImage (x), imageOf (audio));

    // A flag byte of 1 is already in the 0/1 form a post keeps, so the read can match the posted
    // bytes exactly.
    const auto restored = filled (7, 1);
    ASSERT_TRUE (x.post (restored.data(), restored.size()));
    EXPECT_EQ (readImage (x), restored);
    EXPECT_EQ (readImage (x), restored); // reading twice changes nothing

    // A generate on the audio side before it picked up the post does not
    // hide the post: the post will overwrite it.
    audio.generate (0.0f);
    x.publish (audio);
    // The read still returns the post and not the store just published, because applyPending has
    // not run yet.
    EXPECT_EQ (readImage (x), restored);

    ASSERT_TRUE (x.applyPending (audio));
    EXPECT_EQ (imageOf (audio), restored);
    EXPECT_EQ (readImage (x), restored);
    EXPECT_FALSE (x.applyPending (audio)); // each post applies once

    // Changes after the post are what a read returns from then on.
    audio.generate (0.0f);
    x.publish (audio);
    EXPECT_EQ (readImage (x), imageOf (audio));
    EXPECT_NE (readImage (x), restored);
}

TEST (PatternExchange, AudioAppliesOnlyTheLatestPost)
{
    PatternExchange x;
    SeqBanks audio (1u);
    const auto a = filled (1, 0), b = filled (2, 0), c = filled (3, 1);
    // Three posts arrive before any apply: the read shows only c, one apply brings c into the
    // store, and a second apply finds nothing pending.
    x.post (a.data(), a.size());
    x.post (b.data(), b.size());
    x.post (c.data(), c.size());
    EXPECT_EQ (readImage (x), c);
    EXPECT_TRUE (x.applyPending (audio));
    EXPECT_EQ (imageOf (audio), c);
    EXPECT_FALSE (x.applyPending (audio));
}

TEST (PatternExchange, PostNormalisesFlagsAndIgnoresWrongSizes)
{
    PatternExchange x;
    SeqBanks audio (1u);
    auto img = filled (0x80, 0);
    // Flag bytes 2 and 255 are non-zero but not 1; the read shows both stored as 1 and the
    // untouched flag still 0.
    img[2048 + 3] = 2;
    img[2048 + 4] = 255;
    ASSERT_TRUE (x.post (img.data(), img.size()));
    const auto seen = readImage (x);
    EXPECT_EQ (seen[2048 + 3], 1);
    EXPECT_EQ (seen[2048 + 4], 1);
    EXPECT_EQ (seen[2048 + 5], 0);
    EXPECT_EQ (seen[100], 0x80);
    x.applyPending (audio);
    EXPECT_EQ (imageOf (audio), seen);
    // Row byte 0x80 loads signed, so after the apply pitch[0][0] is -128.
    EXPECT_EQ (audio.pitch[0][0], -128);

    const auto other = filled (9, 0);
    // One byte short, one byte over and a null pointer are each refused; the earlier post stays
    // readable and nothing new is pending.
    EXPECT_FALSE (x.post (other.data(), 2063));
    EXPECT_FALSE (x.post (other.data(), 2065));
    EXPECT_FALSE (x.post (nullptr, 2064));
    EXPECT_EQ (readImage (x), seen);
    EXPECT_FALSE (x.applyPending (audio));
}

TEST (PatternExchange, ReadIntoAStoreKeepsItsEngine)
{
    PatternExchange x;
    SeqBanks audio (11u);
    audio.generate (0.0f);
    x.publish (audio);

    SeqBanks view (5u);
    const SeqBanks fresh (5u);
    x.read (view);
    EXPECT_EQ (imageOf (view), imageOf (audio));
    // view and fresh share seed 5, so equal engines show that read copied only rows and not the
    // engine of audio, which has seed 11.
    EXPECT_TRUE (view.rng == fresh.rng);
}

TEST (PatternExchange, NothingPublishedReadsAnEmptyStore)
{
    PatternExchange x;
    EXPECT_EQ (readImage (x), imageOf (SeqBanks (1u)));
}
