#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The effects chain's delay line: one channel, a fractional delay read with
// linear interpolation before each write, and its feedback. It keeps the
// arithmetic and the order of a read-then-write circular line (the read at
// delayInt and delayInt + 1 samples back, value1 + frac * (value2 - value1)),
// so its output is that line's to the bit. Written out here because the
// line is stepped on every sample, effects on or off, and a silent input
// lets whole stretches of it run as one vector loop.
//
// Real-time except prepare().

namespace quorvex
{
class FeedbackDelay
{
public:
    static constexpr int kMaxDelaySamples = 192000;

    // Allocates and clears the line.
    void prepare()
    {
        buffer.assign (static_cast<size_t> (kSize), 0.0f);
        head = 0;
        zeroWrites = kSize;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        head = 0;
        zeroWrites = kSize;
    }

    // Limited to [0, kMaxDelaySamples].
    void setDelay (float samples) noexcept
    {
        const float delay = std::clamp (samples, 0.0f, static_cast<float> (kMaxDelaySamples));
        delayInt = static_cast<int> (std::floor (delay));
        delayFrac = delay - static_cast<float> (delayInt);
    }

    // The delayed sample of this step: value1 written delayInt steps ago,
    // value2 one step before it.
    float read() const noexcept
    {
        int index1 = head - delayInt;
        int index2 = index1 - 1;
        if (index2 < 0)
        {
            index1 += index1 < 0 ? kSize : 0;
            index2 += kSize;
        }
        const float value1 = buffer[static_cast<size_t> (index1)];
        const float value2 = buffer[static_cast<size_t> (index2)];
        return value1 + delayFrac * (value2 - value1);
    }

    // Ends the step: writes its sample and moves on.
    void write (float sample) noexcept
    {
        buffer[static_cast<size_t> (head)] = sample;
        head = head == kSize - 1 ? 0 : head + 1;
        zeroWrites = bitsOf (sample) == 0 ? std::min (zeroWrites + 1, kSize) : 0;
    }

    // One step for the input x: reads d, writes x + feedback * d and gives
    // x + mix * (d - 0.5 x). A result that is not finite clears the line and
    // gives 0.
    float step (float x, float feedback, float mix) noexcept
    {
        const float d = read();
        write (x + feedback * d);
        const float out = x + mix * (d - 0.5f * x);
        if (std::isfinite (out))
            return out;
        clear();
        return 0.0f;
    }

    // numSamples steps of step (0, feedback, mix), where 0 is a positive
    // zero, their results written to out: the same values, to the bit. The
    // steps go in stretches that read nothing they write, so each stretch
    // is one loop the compiler vectorises; a stretch whose reads are not all
    // of modest size (so that some result might not be finite) goes step by
    // step. Returns whether every result was a positive zero.
    bool runSilent (int numSamples, float feedback, float mix, float* out) noexcept
    {
        const float x = 0.0f;
        // A line of nothing but positive zeros reads zeros and writes zeros
        // wherever its head stands: the steps change nothing, and each
        // result, x + mix * (0 - 0.5 x), is a positive zero too.
        if (zeroWrites >= kSize && ! std::signbit (mix))
        {
            std::fill (out, out + numSamples, 0.0f);
            return true;
        }
        unsigned resultBits = 0;
        for (int done = 0; done < numSamples;)
        {
            // Writes go to head, head + 1, ...; reads come from delayInt and
            // delayInt + 1 back, so a stretch no longer than delayInt never
            // reads its own writes. Stretches stop where the indices wrap.
            const int length = std::min ({ numSamples - done, delayInt, kSize - head });
            const int firstRead = head - delayInt - 1;
            if (length < 2 || firstRead < 0 || ! modest (firstRead, length + 1))
            {
                out[done] = step (x, feedback, mix);
                resultBits |= bitsOf (out[done]);
                ++done;
                continue;
            }
            float* const to = buffer.data() + head;
            const float* const from = buffer.data() + firstRead; // value2 of the first step
            float* const results = out + done;
            const float frac = delayFrac;
            unsigned writtenBits = 0;
            for (int k = 0; k < length; ++k)
            {
                const float value1 = from[k + 1];
                const float value2 = from[k];
                const float d = value1 + frac * (value2 - value1);
                to[k] = x + feedback * d;
                results[k] = x + mix * (d - 0.5f * x);
                resultBits |= bitsOf (results[k]);
                writtenBits |= bitsOf (to[k]);
            }
            if (writtenBits == 0)
                zeroWrites = std::min (zeroWrites + length, kSize);
            else
                for (zeroWrites = 0; bitsOf (to[length - 1 - zeroWrites]) == 0; ++zeroWrites) {}
            head += length;
            if (head == kSize)
                head = 0;
            done += length;
        }
        return resultBits == 0;
    }

    // A float's bits: 0 only for a positive zero.
    static unsigned bitsOf (float f) noexcept
    {
        unsigned u;
        static_assert (sizeof (u) == sizeof (f));
        std::memcpy (&u, &f, sizeof (u));
        return u;
    }

private:
    static constexpr int kSize = kMaxDelaySamples + 1;

    // Every sample of buffer[from, from + count) is below 1e30 in size (and
    // none is NaN): interpolating, scaling and adding them stays finite.
    bool modest (int from, int count) const noexcept
    {
        unsigned tooLarge = 0;
        for (int i = from; i < from + count; ++i)
            tooLarge |= ! (std::fabs (buffer[static_cast<size_t> (i)]) < 1.0e30f) ? 1u : 0u;
        return tooLarge == 0;
    }

    std::vector<float> buffer = std::vector<float> (static_cast<size_t> (kSize), 0.0f);
    int head = 0; // where the next sample is written; reads look back from here
    int zeroWrites = kSize; // positive zeros written since any other value, counted up to kSize
    int delayInt = 0;
    float delayFrac = 0.0f;
};
} // namespace quorvex
