#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

namespace quorvex
{
// The pattern store: sixteen note banks (each optionally carrying the rhythm
// of an acid template) and sixteen rhythm rows of rising density.
// All rows are [row][step], step 0 first. A fresh store is all zero until the
// first generate().
//
// Not thread-safe by itself: one thread owns an instance (the audio thread
// for the processor's store); other threads see it through PatternExchange.
struct SeqBanks
{
    static constexpr int kRows = 16;
    static constexpr int kSteps = 16;
    static constexpr size_t kImageBytes = 2064;
    using Image = std::array<uint8_t, kImageBytes>;

    // Byte offsets of the blocks of the serialised image.
    static constexpr size_t kPitchAt = 0;
    static constexpr size_t kOctaveAt = 256;
    static constexpr size_t kTplGateAt = 512;
    static constexpr size_t kTplAccentAt = 768;
    static constexpr size_t kTplSlideAt = 1024;
    static constexpr size_t kLvlGateAt = 1280;
    static constexpr size_t kLvlAccentAt = 1536;
    static constexpr size_t kLvlSlideAt = 1792;
    static constexpr size_t kIsTemplateAt = 2048;

    int32_t pitch[kRows][kSteps] {};  // pitch class above the key, 0 = root
    int32_t octave[kRows][kSteps] {}; // octave shift
    bool isTemplate[kRows] {};        // gate/accent/slide come from tpl* rows
    int32_t tplGate[kRows][kSteps] {};
    int32_t tplAccent[kRows][kSteps] {};
    int32_t tplSlide[kRows][kSteps] {};
    int32_t lvlGate[kRows][kSteps] {};   // row = density level
    int32_t lvlAccent[kRows][kSteps] {}; // accent candidates
    int32_t lvlSlide[kRows][kSteps] {};  // slide candidates

    // Lives as long as the store; never saved, never reseeded, so successive
    // generate() calls continue one sequence.
    std::mt19937 rng;

    // Seeds rng from one 32-bit value of /dev/urandom, so every instance
    // plays its own patterns.
    SeqBanks() noexcept;
    // Fixed seed, for reproducible tests.
    explicit SeqBanks (uint32_t seed) noexcept;

    // Refills every bank and density level. The argument is ignored.
    // Bounded time, no allocation.
    void generate (float unused) noexcept;

    // Writes the 2064-byte image (low 8 bits of every cell, flags as 1/0).
    void toBytes (Image& out) const noexcept;

    // Replaces every row and flag from an image; any size but 2064 is ignored.
    // Row bytes are read as signed 8-bit values, flags as non-zero.
    void fromBytes (const void* data, size_t size) noexcept;
};
} // namespace quorvex
