// Times processBlock at 48 kHz in 512-sample blocks over the busy scenes that
// the golden-render tests freeze, looping each scene's held part. The
// realtime_x counter is seconds of audio rendered per second of CPU.

#include "Scenes.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Finds the scene by name in scenes::all(); an unknown name marks the benchmark as skipped with an
// error instead of running anything.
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

    // A copy, since `all` is a const reference; the rate, block and transport overrides below then
    // touch only this run.
    auto scene = *it;
    scene.sampleRate = kRate;
    scene.blockSize = kBlock;
    scene.transportPlaying = false;
    scenes::SceneHost sceneHost (scene, 1);

    // The scene's notes, repeating for as long as the benchmark runs.
    auto schedule = scenes::scheduleOf (scene, kRate);
    // Truncated to whole samples: a 2.5 s scene gives 120000.
    const auto sceneLength = static_cast<juce::int64> (it->seconds * kRate);
    juce::MidiBuffer blockMidi;
    // Reserving room up front means filling the buffer inside the timed loop should not usually
    // have to grow it.
    blockMidi.ensureSize (4096);
    juce::int64 pos = 0;
    for (auto _ : state)
    {
        // Wraps before a block would pass the scene's end, so a trailing partial block is never
        // rendered. With 120000 samples the last block starts at 119296, and the final 192 samples
        // are skipped. A scene shorter than 512 samples wraps on every iteration and replays its
        // first block.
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
    state.counters["realtime_x"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}

// The voice-cost scenes: the default preset with the sequencer off, grit 0,
// one held A2 (mono) or six held notes (poly), mono output in 512-sample
// blocks. scripts/cost.sh counts their instructions with the renderer.
struct CostScene
{
    int model;
    bool poly;
    bool effects;
};

// Seeded noise, no play head and fixed parameters make each run of a cost scene render the same
// audio.
void runCostScene (benchmark::State& state, CostScene scene)
{
    const juce::ScopedJuceInitialiser_GUI runtime;
    QuorvexProcessor processor;
    processor.seedRandomness (1);
    quorvex::host::OfflineHost host (processor);
    host.prepare (kRate, kBlock, 1);
    host.playHead.report = quorvex::host::OfflinePlayHead::Report::none;
    quorvex::host::setParameter (processor, "seq_on", 0.0f);
    quorvex::host::setParameter (processor, "grit", 0.0f);
    quorvex::host::setParameter (processor, "model", static_cast<float> (scene.model));
    quorvex::host::setParameter (processor, "poly", scene.poly ? 1.0f : 0.0f);
    quorvex::host::setParameter (processor, "fx_on", scene.effects ? 1.0f : 0.0f);

    juce::MidiBuffer midi;
    // Note-ons at sample 0 that are never released, so the voices stay held for the whole
    // benchmark.
    for (const int note : scene.poly ? std::vector<int> { 33, 40, 45, 48, 52, 57 } : std::vector<int> { 45 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
    // This first block delivers the note-ons outside the timing. Clearing the buffer afterwards
    // means every timed block renders the held notes with no MIDI.
    host.renderBlock (kBlock, midi);
    midi.clear();
    for (auto _ : state)
        benchmark::DoNotOptimize (host.renderBlock (kBlock, midi).getReadPointer (0));
    state.counters["realtime_x"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
} // namespace

// The first field is the raw value passed to the "model" parameter, followed by poly and fx_on.
BENCHMARK_CAPTURE (runCostScene, cost_tb303_mono, CostScene { 2, false, false })->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runCostScene, cost_mc202_mono, CostScene { 0, false, false })->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runCostScene, cost_vazarov_mono, CostScene { 1, false, false })->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runCostScene, cost_tb303_six_poly, CostScene { 2, true, false })->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runCostScene, cost_mc202_six_poly, CostScene { 0, true, false })->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runCostScene, cost_vazarov_six_poly, CostScene { 1, true, false })->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runCostScene, cost_tb303_mono_fx, CostScene { 2, false, true })->Unit (benchmark::kMicrosecond);

// The string must equal a scene's name in scenes::all(); otherwise runScene skips this benchmark
// with an error.
BENCHMARK_CAPTURE (runScene, tb303_mono_acid_line_with_fx, std::string ("tb303_acid_line_fx"))
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runScene, mc202_six_poly_voices, std::string ("mc202_six_poly"))->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runScene, vazarov_six_voices_drive_stepper, std::string ("vazarov_six_drive_stepper"))
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runScene, mc202_mono_all_sources_lfo_glide, std::string ("mc202_lfo_glide"))
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
