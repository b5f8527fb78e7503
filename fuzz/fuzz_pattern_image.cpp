// The pattern store's 2064-byte image and what the sequencer makes of it.
//
// Input: the first 2064 bytes are the image (shorter inputs are padded with
// zeros); the raw input as a whole is also offered to fromBytes, which must
// ignore every size but 2064. Bytes after the image pick the odd parameter
// values and transport positions the steps are resolved and scheduled with.
//
// Checked:
// - fromBytes/toBytes give the image back (flags as 1/0), through the store
//   and through the cross-thread hand-over;
// - every step of every mode resolves inside the tables (ASan watches the
//   indexing) to the stored gate, to accents and slides the store allows,
//   and to a note whose scale degree lies inside its octave;
// - the step scheduler stays inside the block, the pattern and its room.

#include "FuzzCheck.h"
#include "PatternExchange.h"
#include "SeqBanks.h"
#include "StepClock.h"
#include "StepResolution.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
using quorvex::SeqBanks;

using quorvex::fuzz::fail;

// Parameter values a host or a damaged state might deliver.
const float kOddValues[] = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::infinity(),
    -FLT_MAX,
    FLT_MAX,
    -1.0e9f,
    1.0e9f,
    2147483648.0f,
    -2147483904.0f,
    FLT_MIN,
    -FLT_MIN,
    1.0e-42f,
    -1.0f,
    -0.5f,
    0.0f,
    0.25f,
    0.5f,
    0.51f,
    0.99f,
    1.0f,
    1.5f,
    2.0f,
    7.0f,
    11.0f,
    11.99f,
    12.0f,
    15.0f,
    15.5f,
    16.0f,
    16.01f,
    17.0f,
    49.0f,
    50.0f,
    99.9f,
    100.0f,
    100.5f,
    101.0f,
    255.0f,
};
constexpr size_t kNumOdd = sizeof (kOddValues) / sizeof (kOddValues[0]);

const int kOddSteps[] = {
    std::numeric_limits<int>::min(),     std::numeric_limits<int>::min() + 1, -17, -16, -1, 16, 17, 31, 255,
    std::numeric_limits<int>::max() - 1, std::numeric_limits<int>::max()
};

// Cycles through the bytes after the image; all zeros when there are none.
class Tail
{
public:
    Tail (const uint8_t* d, size_t n) noexcept : data (d), size (n) {}
    uint8_t next() noexcept { return size == 0 ? 0 : data[pos++ % size]; }
    float odd() noexcept { return kOddValues[next() % kNumOdd]; }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

void requireImage (const SeqBanks::Image& got, const SeqBanks::Image& image, const char* where)
{
    for (size_t i = 0; i < SeqBanks::kImageBytes; ++i)
    {
        const uint8_t want = i < SeqBanks::kIsTemplateAt ? image[i] : (image[i] != 0 ? 1 : 0);
        if (got[i] != want)
            fail ("%s: byte %zu reads back as %d, expected %d", where, i, got[i], want);
    }
}

void checkControls (const quorvex::StepControls& c)
{
    if (c.bank < 0 || c.bank >= SeqBanks::kRows || c.level < 0 || c.level >= SeqBanks::kRows || c.accentThreshold < 0
        || c.accentThreshold > 100 || c.slideThreshold < 0 || c.slideThreshold > 100 || c.key < 0 || c.key > 11)
        fail ("step controls out of range: bank %d level %d accent %d slide %d key %d", c.bank, c.level,
              c.accentThreshold, c.slideThreshold, c.key);
}

void checkStep (const SeqBanks& banks, const quorvex::StepControls& c, int step)
{
    const auto r = quorvex::resolveStep (banks, c, step);
    const int s = static_cast<int> (((static_cast<int64_t> (step) % 16) + 16) % 16);
    const int b = c.bank;
    const bool tpl = banks.isTemplate[b];

    const int32_t storedGate = tpl ? banks.tplGate[b][s] : banks.lvlGate[c.level][s];
    const bool storedAccent = (tpl ? banks.tplAccent[b][s] : banks.lvlAccent[c.level][s]) != 0;
    const bool storedSlide = (tpl ? banks.tplSlide[b][s] : banks.lvlSlide[c.level][s]) != 0;
    if (r.gate != storedGate)
        fail ("step %d of bank %d plays gate %d, the store holds %d", step, b, r.gate, storedGate);
    if ((r.accent && ! storedAccent) || (r.slide && ! storedSlide))
        fail ("step %d of bank %d accents or slides where the store has none", step, b);
    if (tpl && (r.accent != storedAccent || r.slide != storedSlide))
        fail ("template step %d of bank %d does not play its own accent and slide", step, b);
    if (! tpl && c.accentThreshold == 0 && r.accent)
        fail ("step %d accented with accent density 0", step);
    if (! tpl && c.accentThreshold == 100 && r.accent != storedAccent)
        fail ("step %d not accented at accent density 100", step);
    if (! tpl && c.slideThreshold == 0 && r.slide)
        fail ("step %d slides with slide density 0", step);
    if (! tpl && c.slideThreshold == 100 && r.slide != storedSlide)
        fail ("step %d does not slide at slide density 100", step);

    // The note is key + 36 + the stored octave + a degree inside the octave;
    // the root pitch class always plays the key itself.
    const int64_t degree = static_cast<int64_t> (r.note) - c.key - 36 - 12 * static_cast<int64_t> (banks.octave[b][s]);
    if (degree < 0 || degree > 11)
        fail ("step %d of bank %d: pitch %d gives scale degree %lld", step, b, banks.pitch[b][s],
              static_cast<long long> (degree));
    if (banks.pitch[b][s] % 12 == 0 && degree != 0)
        fail ("step %d of bank %d: the root plays degree %lld", step, b, static_cast<long long> (degree));

    (void) quorvex::transposeForHeldKey (r.note, -1, c.key);
    (void) quorvex::transposeForHeldKey (r.note, 127, c.key);
}

void checkResolution (const SeqBanks& banks, Tail& tail)
{
    // Every mode as the host sends it, then odd mode values.
    for (int m = 0; m < 16 + static_cast<int> (kNumOdd); ++m)
    {
        const float mode = m < 16 ? static_cast<float> (m + 1) : kOddValues[m - 16];
        const auto c = quorvex::makeStepControls (mode, tail.odd(), tail.odd(), tail.odd(), tail.odd(), tail.odd());
        checkControls (c);
        for (int step = 0; step < SeqBanks::kSteps; ++step)
            checkStep (banks, c, step);
        for (int step : kOddSteps)
            checkStep (banks, c, step);
        for (int len : { std::numeric_limits<int>::min(), -3, 0, 1, 5, 16, 17, std::numeric_limits<int>::max() })
        {
            (void) quorvex::tiesIntoNext (banks, c, std::numeric_limits<int>::max(), len);
            (void) quorvex::tiesIntoNext (banks, c, std::numeric_limits<int>::min(), len);
            (void) quorvex::tiesIntoNext (banks, c, static_cast<int> (tail.next()) - 128, len);
        }
    }

    // Controls built directly: bank and level each cover all sixteen rows.
    for (int row = 0; row < SeqBanks::kRows; ++row)
    {
        quorvex::StepControls c;
        c.bank = row;
        c.level = (row * 7 + tail.next()) % SeqBanks::kRows;
        c.accentThreshold = tail.next() % 101;
        c.slideThreshold = tail.next() % 101;
        c.key = tail.next() % 12;
        c.minor = (tail.next() & 1) != 0;
        for (int step = 0; step < SeqBanks::kSteps; ++step)
            checkStep (banks, c, step);
    }
}

double oddTransportValue (Tail& tail)
{
    switch (tail.next() % 8)
    {
        case 0: return static_cast<double> (tail.odd());
        case 1: return -static_cast<double> (tail.next()) / 7.0;
        case 2: return 1.0e15 * (tail.next() & 1 ? 1.0 : -1.0) + tail.next();
        case 3: return std::ldexp (static_cast<double> (tail.next()), tail.next() % 64);
        default: return (static_cast<double> (tail.next() | (tail.next() << 8)) - 32768.0) / 64.0;
    }
}

void checkScheduling (Tail& tail)
{
    for (int round = 0; round < 8; ++round)
    {
        quorvex::StepClockInput in;
        in.ppq = oddTransportValue (tail);
        const double bpm = oddTransportValue (tail);
        in.bpm = std::isnan (bpm) ? 20.0 : std::max (bpm, 20.0); // the processor floors it the same way
        in.sampleRate = (tail.next() & 3) == 0 ? oddTransportValue (tail) : 48000.0;
        in.stepQ = quorvex::stepQuarters (tail.odd());
        in.len = quorvex::readSeqLength (tail.odd());
        in.lastStep = static_cast<int> (tail.next() % 18) - 1;
        in.numSamples = (tail.next() | (tail.next() << 8)) % 2049;
        in.room = static_cast<int> (tail.next() % 200);

        int count = 0;
        int32_t lastPos = 0;
        const int emitted = quorvex::scheduleSteps (in, [&] (int32_t pos, int32_t step) {
            if (pos < 0 || (in.numSamples > 0 && pos >= in.numSamples) || (in.numSamples == 0 && pos != 0))
                fail ("step scheduled at sample %d of a %d-sample block (ppq %.17g, bpm %.17g)", pos, in.numSamples,
                      in.ppq, in.bpm);
            if (pos < lastPos)
                fail ("steps scheduled out of order: %d after %d", pos, lastPos);
            if (step < 0 || step >= in.len)
                fail ("step %d scheduled in a %d-step pattern (ppq %.17g)", step, in.len, in.ppq);
            lastPos = pos;
            ++count;
        });
        if (emitted != count || count > in.room)
            fail ("scheduler reported %d steps, emitted %d, room %d", emitted, count, in.room);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SeqBanks banks (0x5eed5eedu);
    banks.generate (0.0f);

    // Any size but exactly 2064 leaves the store as it was.
    SeqBanks::Image before {};
    SeqBanks::Image after {};
    banks.toBytes (before);
    banks.fromBytes (data, size);
    banks.toBytes (after);
    if (size != SeqBanks::kImageBytes && after != before)
        fail ("an image of %zu bytes changed the store", size);
    banks.fromBytes (nullptr, SeqBanks::kImageBytes);

    SeqBanks::Image image {};
    std::memcpy (image.data(), data, std::min (size, SeqBanks::kImageBytes));
    banks.fromBytes (image.data(), image.size());
    banks.toBytes (after);
    requireImage (after, image, "store");

    // The same image through the hand-over between threads.
    {
        quorvex::PatternExchange exchange;
        SeqBanks audioSide (1u);
        if (! exchange.post (image.data(), image.size()))
            fail ("the hand-over refused a whole image");
        SeqBanks::Image read {};
        exchange.read (read);
        requireImage (read, image, "posted image");
        if (! exchange.applyPending (audioSide))
            fail ("the audio side did not take the posted image");
        audioSide.toBytes (read);
        requireImage (read, image, "applied image");
        exchange.read (read);
        requireImage (read, image, "published image");
        if (exchange.post (image.data(), image.size() - 1))
            fail ("the hand-over took a short image");
    }

    const size_t tailSize = size > SeqBanks::kImageBytes ? size - SeqBanks::kImageBytes : 0;
    Tail tail (data + (size - tailSize), tailSize);
    checkResolution (banks, tail);
    checkScheduling (tail);
    return 0;
}
