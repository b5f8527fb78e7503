/*
 * Fills and serialises the sequencer's pattern store. generate draws every row from one seeded
 * 32-bit generator. Pitch and octave rows come either from a built-in acid template or from a
 * shuffled bag of pitch classes with roots forced onto some steps. A separate set of gate, accent
 * and slide rows gets chances that rise with the row index. toBytes and fromBytes copy all rows
 * and template flags to and from a fixed-size byte image, one byte per value, which is the form in
 * which patterns are exchanged between threads.
 */
#include "SeqBanks.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "AcidTemplates.h"

namespace quorvex
{
namespace
{
// std::random_device may throw when no source is available; the fallback folds the clock's high 32
// bits into its low ones.
uint32_t seedFromDevice() noexcept
{
    try
    {
#ifdef _WIN32
        std::random_device device; // the system's generator (rand_s)
#else
        std::random_device device ("/dev/urandom");
#endif
        return static_cast<uint32_t> (device());
    }
    catch (...)
    {
        // No usable device: the clock still keeps instances apart.
        const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        return static_cast<uint32_t> (static_cast<uint64_t> (ticks) ^ (static_cast<uint64_t> (ticks) >> 32));
    }
}

void writeRows (const int32_t (&rows)[SeqBanks::kRows][SeqBanks::kSteps], uint8_t* out) noexcept
{
    for (int r = 0; r < SeqBanks::kRows; ++r)
        for (int s = 0; s < SeqBanks::kSteps; ++s)
            out[16 * r + s] = static_cast<uint8_t> (static_cast<uint32_t> (rows[r][s]) & 0xffu);
}

void readRows (const uint8_t* in, int32_t (&rows)[SeqBanks::kRows][SeqBanks::kSteps]) noexcept
{
    for (int r = 0; r < SeqBanks::kRows; ++r)
        for (int s = 0; s < SeqBanks::kSteps; ++s)
            rows[r][s] = static_cast<int32_t> (static_cast<int8_t> (in[16 * r + s]));
}
} // namespace

// Each default-constructed store gets its own seed; the seeded constructor gives a repeatable draw
// sequence.
SeqBanks::SeqBanks() noexcept : rng (seedFromDevice()) {}

SeqBanks::SeqBanks (uint32_t seed) noexcept : rng (seed) {}

void SeqBanks::generate (float) noexcept
{
    // Every draw is one raw 32-bit output reduced with %, in a fixed order;
    // saved patterns and tests depend on that order.
    auto draw = [this] (uint32_t n) noexcept { return static_cast<uint32_t> (rng()) % n; };

    for (int b = 0; b < kRows; ++b)
    {
        // A row becomes a template copy with a 25 % chance; otherwise it is built from the shuffle
        // bag.
        isTemplate[b] = draw (100) < 25;

        if (isTemplate[b])
        {
            const auto& t = quorvexdata::acidTemplates[draw (quorvexdata::kNumAcidTemplates)];
            for (int s = 0; s < kSteps; ++s)
            {
                pitch[b][s] = t.pitch[s];
                octave[b][s] = t.octave[s];
                tplGate[b][s] = t.gate[s];
                tplAccent[b][s] = t.accent[s];
                tplSlide[b][s] = t.slide[s];
            }
        }
        else
        {
            // Shuffle bag: steps 0-11 take every pitch class once, then the
            // bag restarts without reordering for steps 12-15.
            int32_t pool[12] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
            uint32_t n = 12;
            for (int s = 0; s < kSteps; ++s)
            {
                if (n == 0)
                    n = 12;
                // The chosen class is swapped to the end of the live part of the pool, so it
                // cannot be drawn again until the bag restarts.
                const uint32_t k = draw (n);
                pitch[b][s] = pool[k];
                std::swap (pool[k], pool[n - 1]);
                // One step in five moves an octave, to -1, 0 or +1 with equal chance.
                if (draw (100) < 20)
                    octave[b][s] = static_cast<int32_t> (draw (3)) - 1;
                else
                    octave[b][s] = 0;
                --n;
            }
        }

        // Roots on b + 1 distinct steps: a partial Fisher-Yates pick.
        int list[kSteps];
        for (int i = 0; i < kSteps; ++i)
            list[i] = i;
        // Row b gets b + 1 root steps, so later rows stay closer to the key. Each pick takes a
        // not-yet-chosen step from the unshuffled tail, so no step is picked twice.
        for (int j = 0; j <= b; ++j)
        {
            const int k = j + static_cast<int> (draw (static_cast<uint32_t> (kSteps - j)));
            std::swap (list[j], list[k]);
            pitch[b][list[j]] = 0;
            octave[b][list[j]] = 0;
        }
    }

    for (int c = 0; c < kRows; ++c)
    {
        // Row c's chances, in percent, rise with c: row 0 has notes on 5 %, accents on 10 % and
        // slides on 5 % of steps, and row 3 has 23 %, 22 % and 14 %.
        const uint32_t noteChance = static_cast<uint32_t> (6 * c + 5);
        const uint32_t accentChance = static_cast<uint32_t> (4 * c + 10);
        const uint32_t slideChance = static_cast<uint32_t> (3 * c + 5);
        for (int s = 0; s < kSteps; ++s)
        {
            // Step 0 always sounds.
            const bool note = draw (100) < noteChance || s == 0; // the draw is made on step 0 too
            // A sounding step is marked 2 rather than 1 with a 30 % chance.
            lvlGate[c][s] = note ? (draw (100) < 30 ? 2 : 1) : 0;
            lvlAccent[c][s] = draw (100) < accentChance ? 1 : 0;
            lvlSlide[c][s] = draw (100) < slideChance ? 1 : 0;
        }
    }
}

void SeqBanks::toBytes (Image& out) const noexcept
{
    uint8_t* p = out.data();
    writeRows (pitch, p + kPitchAt);
    writeRows (octave, p + kOctaveAt);
    writeRows (tplGate, p + kTplGateAt);
    writeRows (tplAccent, p + kTplAccentAt);
    writeRows (tplSlide, p + kTplSlideAt);
    writeRows (lvlGate, p + kLvlGateAt);
    writeRows (lvlAccent, p + kLvlAccentAt);
    writeRows (lvlSlide, p + kLvlSlideAt);
    for (int b = 0; b < kRows; ++b)
        p[kIsTemplateAt + static_cast<size_t> (b)] = isTemplate[b] ? 1 : 0;
}

void SeqBanks::fromBytes (const void* data, size_t size) noexcept
{
    // A null pointer or an image of the wrong size leaves the whole store as it was.
    if (data == nullptr || size != kImageBytes)
        return;
    const auto* p = static_cast<const uint8_t*> (data);
    readRows (p + kPitchAt, pitch);
    readRows (p + kOctaveAt, octave);
    readRows (p + kTplGateAt, tplGate);
    readRows (p + kTplAccentAt, tplAccent);
    readRows (p + kTplSlideAt, tplSlide);
    readRows (p + kLvlGateAt, lvlGate);
    readRows (p + kLvlAccentAt, lvlAccent);
    readRows (p + kLvlSlideAt, lvlSlide);
    for (int b = 0; b < kRows; ++b)
        isTemplate[b] = p[kIsTemplateAt + static_cast<size_t> (b)] != 0;
}
} // namespace quorvex
