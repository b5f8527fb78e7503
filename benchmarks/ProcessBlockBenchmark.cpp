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

    scenes::SceneHost sceneHost (*it, kRate, kBlock, 1);

    // The scene's notes, repeating for as long as the benchmark runs.
    auto schedule = scenes::scheduleOf (*it, kRate);
    const auto sceneLength = static_cast<juce::int64> (it->seconds * kRate);
    juce::MidiBuffer blockMidi;
    blockMidi.ensureSize (4096);
    juce::int64 pos = 0;
    for (auto _ : state)
    {
        if (pos + kBlock > sceneLength)
        {
            pos = 0;
            schedule.rewind();
        }
        blockMidi.clear();
        schedule.fillBlock (blockMidi, pos, kBlock);
        const auto& out = sceneHost.host.renderBlock (kBlock, blockMidi);
        benchmark::DoNotOptimize (out.getReadPointer (0));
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
