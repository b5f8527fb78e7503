// The host clock against simulated hosts: what each kind of host reports per
// block goes through the transport follower and the step clock, and the steps
// must land on the samples an exact host gives.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "HostTransport.h"
#include "StepClock.h"

using quorvex::HostPosition;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kStepQ = 0.25; // "1/16"

struct Step
{
    int64_t sample; // from the start of the render
    int step;
    bool operator== (const Step& o) const { return sample == o.sample && step == o.step; }
};

std::ostream& operator<< (std::ostream& os, const Step& s) { return os << "(" << s.sample << "," << s.step << ")"; }

// The song as the host knows it: tempo and exact position at every sample
// of its timeline, and where playback jumps on that timeline.
struct Song
{
    double bpm = 120.0;
    int64_t tempoChangeAtFrame = -1; // from then on newBpm
    double newBpm = 120.0;
    int64_t loopAtSample = -1; // playback jumps to the position loopTo there
    double loopTo = 0.0;

    static double samplesPerQuarter (double tempo) { return kRate * 60.0 / tempo; }
    bool changed (int64_t frame) const { return tempoChangeAtFrame >= 0 && frame >= tempoChangeAtFrame; }

    double positionOfFrame (int64_t frame) const
    {
        if (! changed (frame))
            return static_cast<double> (frame) / samplesPerQuarter (bpm);
        return static_cast<double> (tempoChangeAtFrame) / samplesPerQuarter (bpm)
            + static_cast<double> (frame - tempoChangeAtFrame) / samplesPerQuarter (newBpm);
    }

    int64_t frameOfPosition (double ppq) const
    {
        const auto before = std::llround (ppq * samplesPerQuarter (bpm));
        if (tempoChangeAtFrame < 0 || before < tempoChangeAtFrame)
            return before;
        return tempoChangeAtFrame
            + std::llround ((ppq - positionOfFrame (tempoChangeAtFrame)) * samplesPerQuarter (newBpm));
    }

    // The host's timeline position in samples: after a loop it counts on
    // from the loop's start.
    int64_t frameAt (int64_t sample) const
    {
        if (loopAtSample >= 0 && sample >= loopAtSample)
            return frameOfPosition (loopTo) + (sample - loopAtSample);
        return sample;
    }

    double tempoAt (int64_t sample) const { return changed (frameAt (sample)) ? newBpm : bpm; }
    double positionAt (int64_t sample) const { return positionOfFrame (frameAt (sample)); }
};

// What a host reports at a block's start; nothing for a block it says
// nothing about.
using Reporter = std::function<std::optional<HostPosition> (const Song&, int64_t blockStart)>;

double roundedTo (double x, double grid) { return std::round (x * grid) / grid; }

HostPosition exact (const Song& song, int64_t at)
{
    HostPosition p;
    p.playing = true;
    p.bpm = song.tempoAt (at);
    p.ppq = song.positionAt (at);
    return p;
}

HostPosition rounded1920 (const Song& song, int64_t at)
{
    auto p = exact (song, at);
    p.ppq = roundedTo (*p.ppq, 1920.0);
    return p;
}

HostPosition rounded960 (const Song& song, int64_t at)
{
    auto p = exact (song, at);
    p.ppq = roundedTo (*p.ppq, 960.0);
    return p;
}

// An LV2 host's time message as the framework passes it on: bar, time
// signature, tempo and frame, no quarter-note position.
HostPosition barsAndFrames (const Song& song, int64_t at)
{
    HostPosition p;
    p.playing = true;
    p.bpm = song.tempoAt (at);
    p.bar = static_cast<int64_t> (std::floor (song.positionAt (at) / 4.0));
    p.timeSigNumerator = 4;
    p.timeSigDenominator = 4;
    p.timeInSamples = song.frameAt (at);
    return p;
}

HostPosition framesOnly (const Song& song, int64_t at)
{
    HostPosition p;
    p.playing = true;
    p.bpm = song.tempoAt (at);
    p.timeInSamples = song.frameAt (at);
    return p;
}

// An LV2 host: bar, frame and tempo in the first block and whenever the
// transport does not follow on from the previous block (a loop or a jump)
// or the tempo changes; nothing in between.
std::optional<HostPosition> onlyOnChanges (const Song& song, int64_t at)
{
    const bool changed = at > 0
        && (song.frameAt (at) != song.frameAt (at - kBlock) + kBlock
            || song.tempoAt (at) != song.tempoAt (at - kBlock));
    if (at == 0 || changed)
        return barsAndFrames (song, at);
    return std::nullopt;
}

// Runs `samples` samples in 512-sample blocks and lists the steps played.
std::vector<Step> play (const Song& song, const Reporter& report, int64_t samples, int len = 16)
{
    quorvex::TransportFollower follower;
    std::vector<Step> steps;
    int lastStep = -1;
    for (int64_t start = 0; start < samples; start += kBlock)
    {
        const auto reported = report (song, start);
        const auto clock = reported ? follower.next (*reported, kBlock, kRate) : follower.carryOn (kBlock, kRate);
        EXPECT_TRUE (clock.playing);
        quorvex::StepClockInput in;
        in.ppq = clock.ppq;
        in.bpm = clock.bpm;
        in.sampleRate = kRate;
        in.stepQ = kStepQ;
        in.len = len;
        in.lastStep = lastStep;
        in.numSamples = kBlock;
        in.room = 190;
        quorvex::scheduleSteps (in, [&] (int32_t pos, int32_t step) {
            if (start + pos < samples)
                steps.push_back ({ start + pos, step });
            lastStep = step;
        });
    }
    return steps;
}

// Steps every 6000 samples from `from` on, numbered from `firstStep`.
std::vector<Step> grid (int64_t from, int64_t until, int firstStep, double samplesPerStep = 6000.0)
{
    std::vector<Step> steps;
    for (int k = 0;; ++k)
    {
        const auto at = from + static_cast<int64_t> (std::llround (k * samplesPerStep));
        if (at >= until)
            return steps;
        steps.push_back ({ at, (firstStep + k) % 16 });
    }
}
std::vector<Step> joined (std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}
// A host's way of reporting, and its name for the failure messages.
struct NamedReporter
{
    const char* name;
    Reporter report;
};
} // namespace

TEST (HostTransport, HostsThatRoundOrLeaveOutThePositionPlayTheExactGrid)
{
    const NamedReporter hosts[] = {
        { "exact", exact },
        { "rounded to 1/1920", rounded1920 },
        { "rounded to 1/960", rounded960 },
        { "bar, time signature and frame", barsAndFrames },
        { "frame and tempo only", framesOnly },
        { "only when the transport changes", onlyOnChanges },
    };
    const Song song;
    const int64_t length = 4 * 96000; // four bars at 120 BPM
    const auto expected = grid (0, length, 0);
    for (const auto& host : hosts)
        EXPECT_EQ (play (song, host.report, length), expected) << host.name;
}

TEST (HostTransport, LoopsJumpsAndTempoChangesResynchronise)
{
    // A loop back to bar 1 at sample 192000 (end of bar 2).
    {
        Song song;
        song.loopAtSample = 192000;
        song.loopTo = 0.0;
        auto expected = grid (0, 192000, 0);
        const auto after = grid (192000, 288000, 0);
        expected.insert (expected.end(), after.begin(), after.end());
        EXPECT_EQ (play (song, rounded1920, 288000), expected) << "loop";
        EXPECT_EQ (play (song, barsAndFrames, 288000), expected) << "loop, bar and frame";
        EXPECT_EQ (play (song, framesOnly, 288000), expected) << "loop, frame only";
        EXPECT_EQ (play (song, onlyOnChanges, 288000), expected) << "loop, reported only there";
    }
    // A jump backwards into the middle of a step, at a block boundary:
    // the step under the new position starts at once, then the grid goes on
    // from the new position (1.3 quarter notes: step 5, next boundary 1.5).
    {
        Song song;
        song.loopAtSample = 512 * 100;
        song.loopTo = 1.3;
        auto expected = grid (0, 512 * 100, 0);
        expected.push_back ({ 512 * 100, 5 });
        const auto after = grid (512 * 100 + 4800, 120000, 6);
        expected.insert (expected.end(), after.begin(), after.end());
        EXPECT_EQ (play (song, rounded1920, 120000), expected) << "jump back";
        EXPECT_EQ (play (song, onlyOnChanges, 120000), expected) << "jump back, reported only there";
    }
    // 120 -> 150 BPM at sample 96000 (bar 2): 4800 samples a step from then on.
    {
        Song song;
        song.tempoChangeAtFrame = 96000 - 96000 % 512; // at a block start
        song.newBpm = 150.0;
        const auto change = song.tempoChangeAtFrame;
        auto expected = grid (0, change, 0);
        const double ppqAtChange = song.positionAt (change);
        const int nextStep = static_cast<int> (std::ceil (ppqAtChange / kStepQ));
        const auto firstAfter = change + std::llround ((nextStep * kStepQ - ppqAtChange) * 19200.0);
        const auto after = grid (firstAfter, 200000, nextStep % 16, 4800.0);
        expected.insert (expected.end(), after.begin(), after.end());
        EXPECT_EQ (play (song, exact, 200000), expected) << "tempo change";
        EXPECT_EQ (play (song, rounded1920, 200000), expected) << "tempo change, rounded";
    }
}

// 120 -> 90 BPM at bar 3 (frame 192000, a block start), from where a step
// lasts 8000 samples. A host that gives the bar and the frame but no
// quarter-note position (as Ardour's LV2 time messages reach the plug-in,
// every block) must be followed through the change, and after loops and
// relocations on either side of it: the frame at the new tempo is two
// quarter notes short there.
TEST (HostTransport, TempoChangesAreFollowedWithOrWithoutAPosition)
{
    const auto before = grid (0, 192000, 0);
    const auto bars3and4 = grid (192000, 448000, 0, 8000.0);
    const auto bar3 = grid (192000, 320000, 0, 8000.0);
    const struct
    {
        const char* name;
        int64_t jumpAt; // playback jumps to jumpTo quarter notes there
        double jumpTo;
        int64_t length;
        std::vector<Step> expected;
    } cases[] = {
        { "through the change", -1, 0.0, 448000, joined ({ before, bars3and4 }) },
        { "loop over bars 3 and 4", 448000, 8.0, 576000,
          joined ({ before, bars3and4, grid (448000, 576000, 0, 8000.0) }) },
        // From bar 4 back into bar 3 (10.5 quarter notes: step 42).
        { "relocation after the change", 320000, 10.5, 448000,
          joined ({ before, bar3, grid (320000, 448000, 10, 8000.0) }) },
        // From bar 4 back to the start; the change comes again 192000 samples
        // later.
        { "relocation before the change", 320000, 0.0, 640000,
          joined ({ before, bar3, grid (320000, 512000, 0), grid (512000, 640000, 0, 8000.0) }) },
    };
    const NamedReporter hosts[] = {
        { "exact", exact },
        { "rounded to 1/1920", rounded1920 },
        { "bar, time signature and frame", barsAndFrames },
        { "only when the transport changes", onlyOnChanges },
    };
    for (const auto& c : cases)
    {
        Song song;
        song.tempoChangeAtFrame = 192000;
        song.newBpm = 90.0;
        song.loopAtSample = c.jumpAt;
        song.loopTo = c.jumpTo;
        for (const auto& host : hosts)
            EXPECT_EQ (play (song, host.report, c.length), c.expected) << c.name << ", " << host.name;
    }
}

TEST (HostTransport, StopAndStartFollowTheHost)
{
    quorvex::TransportFollower follower;
    HostPosition p;
    p.playing = true;
    p.bpm = 120.0;
    p.ppq = 2.0;
    EXPECT_DOUBLE_EQ (follower.next (p, 512, kRate).ppq, 2.0);
    p.ppq = 2.0 + 512.0 / 24000.0 + 0.002; // within the tolerance: the prediction wins
    EXPECT_DOUBLE_EQ (follower.next (p, 512, kRate).ppq, 2.0 + 512.0 / 24000.0);
    p.ppq = 3.0; // a jump
    EXPECT_DOUBLE_EQ (follower.next (p, 512, kRate).ppq, 3.0);

    EXPECT_DOUBLE_EQ (follower.carryOn (512, kRate).ppq, 3.0 + 512.0 / 24000.0) << "a silent block goes on";
    p.playing = false;
    const auto stopped = follower.next (p, 512, kRate);
    EXPECT_FALSE (stopped.playing);
    EXPECT_FALSE (follower.carryOn (512, kRate).playing) << "and a stopped transport stays stopped";
    p.playing = true;
    p.ppq = 3.0 + 2048.0 / 24000.0 + 0.002; // after a stop the host's position counts again
    EXPECT_DOUBLE_EQ (follower.next (p, 512, kRate).ppq, *p.ppq);

    // Playing with no position at all starts at 0 and then counts on.
    quorvex::TransportFollower bare;
    HostPosition none;
    none.playing = true;
    EXPECT_DOUBLE_EQ (bare.next (none, 512, kRate).ppq, 0.0);
    EXPECT_DOUBLE_EQ (bare.next (none, 512, kRate).ppq, 512.0 / 24000.0);
}

TEST (HostTransport, TempoIsSanitisedOnce)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        std::optional<double> given;
        double used;
    } cases[] = {
        { std::nullopt, 120.0 }, { std::numeric_limits<double>::quiet_NaN(), 120.0 },
        { inf, 120.0 },          { -inf, 120.0 },
        { 0.0, 120.0 },          { -90.0, 120.0 },
        { 5.0, 20.0 },           { 20.0, 20.0 },
        { 174.5, 174.5 },
    };
    for (const auto& c : cases)
    {
        HostPosition p;
        p.playing = true;
        p.bpm = c.given;
        p.ppq = 1.0;
        quorvex::TransportFollower follower;
        const auto clock = follower.next (p, 512, kRate);
        EXPECT_EQ (clock.bpm, c.used) << (c.given ? *c.given : -1.0);
        EXPECT_TRUE (std::isfinite (clock.ppq));
    }
}

TEST (HostTransport, SongPositionFromWhatTheHostGives)
{
    HostPosition p;
    EXPECT_FALSE (quorvex::songPosition (p, kRate, 120.0).has_value());
    p.bar = 3;
    EXPECT_FALSE (quorvex::songPosition (p, kRate, 120.0).has_value()) << "a bar needs a time signature";
    p.timeSigNumerator = 6;
    p.timeSigDenominator = 8;
    EXPECT_DOUBLE_EQ (*quorvex::songPosition (p, kRate, 120.0), 9.0) << "bar 3 of 6/8 starts at 9 quarters";
    p.timeInSamples = 9 * 24000 + 12000;
    EXPECT_DOUBLE_EQ (*quorvex::songPosition (p, kRate, 120.0), 9.5) << "inside the bar: the sample time places it";
    p.timeInSamples = 40 * 24000;
    EXPECT_DOUBLE_EQ (*quorvex::songPosition (p, kRate, 120.0), 9.0) << "outside the bar (an earlier tempo change)";
    p.ppq = 17.25;
    EXPECT_DOUBLE_EQ (*quorvex::songPosition (p, kRate, 120.0), 17.25) << "the host's own position first";
    p.ppq = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ (*quorvex::songPosition (p, kRate, 120.0), 9.0);
}
