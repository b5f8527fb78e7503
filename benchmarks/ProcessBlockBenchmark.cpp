// Times processBlock at 48 kHz in 512-sample blocks over the busy scenes that
// the golden-render tests freeze, looping each scene's held part. The
// realtime_x counter is seconds of audio rendered per second of CPU.

#include "Scenes.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

void runScene (benchmark::State& state, const std::string& name)
{
    const juce::ScopedJuceInitialiser_GUI runtime;
    const auto& all = scenes::all();
    const auto it = std::find_if (all.begin(), all.end(), [&] (const auto& s) { return s.name == name; });
    if (it == all.end())
    {
        state.SkipWithError ("no such scene");
        return;
    }

    QuorvexProcessor processor;
    processor.seedRandomness (1);
    processor.setRateAndBufferSizeDetails (kRate, kBlock);
    processor.prepareToPlay (kRate, kBlock);
    scenes::apply (processor, *it);

    // The scene's notes, repeating for as long as the benchmark runs.
    const auto midi = scenes::midiOf (*it, kRate);
    const auto sceneLength = static_cast<juce::int64> (it->seconds * kRate);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer blockMidi;
    blockMidi.ensureSize (4096);
    juce::int64 pos = 0;
    for (auto _ : state)
    {
        blockMidi.clear();
        const auto start = pos % sceneLength;
        for (const auto* e : midi)
        {
            const auto t = static_cast<juce::int64> (e->message.getTimeStamp());
            if (t >= start && t < start + kBlock)
                blockMidi.addEvent (e->message, static_cast<int> (t - start));
        }
        processor.processBlock (buffer, blockMidi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        pos += kBlock;
    }
    state.counters["realtime_x"] = benchmark::Counter (static_cast<double> (state.iterations()) * kBlock / kRate,
                                                       benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (runScene, tb303_mono_acid_line_with_fx, std::string ("tb303_acid_line_fx"))->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runScene, mc202_six_poly_voices, std::string ("mc202_six_poly"))->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runScene, vazarov_six_voices_drive_stepper, std::string ("vazarov_six_drive_stepper"))
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runScene, mc202_mono_all_sources_lfo_glide, std::string ("mc202_lfo_glide"))
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
