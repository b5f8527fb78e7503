// Where the renderer places --note and --midi events in time, and the tempo
// its play head reports.

#include "RenderMidi.h"

#include <gtest/gtest.h>

namespace
{
// The sample on which each event of the schedule lands, rendering in
// 512-sample blocks.
std::vector<juce::int64> eventSamples (quorvex::host::MidiSchedule& schedule, juce::int64 length)
{
    std::vector<juce::int64> samples;
    for (juce::int64 start = 0; start < length; start += 512)
    {
        juce::MidiBuffer midi;
        schedule.fillBlock (midi, start, 512);
        for (const auto meta : midi)
            samples.push_back (start + meta.samplePosition);
    }
    return samples;
}
} // namespace

TEST (MidiSchedule, EventsGoToTheNearestSample)
{
    quorvex::render::RenderOptions options; // 120 BPM, 48 kHz: 24000 samples a quarter note
    // 1.15 quarter notes is 27599.999... in binary, 27600 in decimal; 0.0125
    // is 300 exactly; 1.00001 is 24000.24 and 0.33335 is 8000.4 (down),
    // 0.3333625 is 8000.7 (up).
    options.notes = { { 60, 100, 0.0, 1.15 },
                      { 62, 100, 0.0125, 1.00001 - 0.0125 },
                      { 64, 100, 0.33335, 0.3333625 - 0.33335 } };
    quorvex::host::MidiSchedule schedule;
    juce::String error;
    ASSERT_TRUE (quorvex::render::scheduleRenderMidi (options, schedule, error)) << error;
    const std::vector<juce::int64> expected { 0, 300, 8000, 8001, 24000, 27600 };
    EXPECT_EQ (eventSamples (schedule, 48000), expected);
}

// 120 BPM, then 90 from bar 3 (8 quarter notes, sample 192000): a quarter
// note lasts 24000 samples before and 32000 after. Events count from the
// render's start, which --start-ppq puts anywhere in the song.
TEST (MidiSchedule, EventsArePlacedByTheTempoMap)
{
    const struct
    {
        double startPpq;
        quorvex::render::QuickNote note;
        std::vector<juce::int64> expected; // note on, note off
    } cases[] = {
        { 0.0, { 60, 100, 7.5, 1.75 }, { 180000, 232000 } }, // across the change
        { 0.0, { 60, 100, 9.0, 1.0 }, { 224000, 256000 } },  // after it
        { 4.0, { 60, 100, 5.0, 0.5 }, { 128000, 144000 } },  // song position 9
        { 10.0, { 60, 100, 1.0, 1.0 }, { 32000, 64000 } },   // starting after it
    };
    for (const auto& c : cases)
    {
        quorvex::render::RenderOptions options;
        options.tempoChanges = { { 8.0, 90.0 } };
        options.startPpq = c.startPpq;
        options.notes = { c.note };
        quorvex::host::MidiSchedule schedule;
        juce::String error;
        ASSERT_TRUE (quorvex::render::scheduleRenderMidi (options, schedule, error)) << error;
        EXPECT_EQ (eventSamples (schedule, 300000), c.expected) << c.startPpq << " + " << c.note.startQ;
    }
}

// The play head a renderer with that tempo map shows the processor: each
// block reports the tempo at its start, so the change shows in the first
// block starting at or after it, whether that starts on it (block 375 of
// 512 samples) or past it (block 188 of 1024).
TEST (OfflinePlayHead, ReportsTheTempoMapBlockByBlock)
{
    for (const int block : { 512, 1024 })
    {
        quorvex::host::OfflinePlayHead head;
        head.playing = true;
        head.tempoMap = quorvex::host::TempoMap (120.0, { { 8.0, 90.0 } });
        const int changeBlock = (192000 + block - 1) / block;
        for (int b = 0; b < changeBlock + 2; ++b)
        {
            const auto info = head.getPosition();
            const double samples = static_cast<double> (b) * block;
            const double expectedPpq = samples <= 192000.0 ? samples / 24000.0 : 8.0 + (samples - 192000.0) / 32000.0;
            EXPECT_NEAR (*info->getPpqPosition(), expectedPpq, 1e-9) << block << " " << b;
            EXPECT_EQ (*info->getBpm(), b < changeBlock ? 120.0 : 90.0) << block << " " << b;
            head.advance (block);
        }
    }
}

// A loop from 4 to 8 quarter notes, its end on the tempo change: after the
// block that ends there (block 374 of 512 samples) the next is at 4 again,
// at the tempo there.
TEST (OfflinePlayHead, LoopsBackAfterTheBlockThatReachesTheEnd)
{
    quorvex::host::OfflinePlayHead head;
    head.playing = true;
    head.tempoMap = quorvex::host::TempoMap (120.0, { { 8.0, 90.0 } });
    head.loop = quorvex::host::OfflinePlayHead::LoopRange { 4.0, 8.0 };
    for (int b = 0; b < 375; ++b)
        head.advance (512);
    EXPECT_EQ (*head.getPosition()->getPpqPosition(), 4.0);
    EXPECT_EQ (*head.getPosition()->getBpm(), 120.0);
    EXPECT_EQ (*head.getPosition()->getTimeInSamples(), 96000);
    head.advance (512);
    EXPECT_NEAR (*head.getPosition()->getPpqPosition(), 4.0 + 512.0 / 24000.0, 1e-12);
}
