// Where the renderer places --note and --midi events in time.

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
