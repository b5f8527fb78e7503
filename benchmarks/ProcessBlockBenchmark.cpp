// Times processBlock at 48 kHz in 512-sample blocks and reports the real-time
// factor: seconds of audio rendered per second of processing.

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

void setParameter (QuorvexProcessor& p, const char* id, float raw)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (raw));
}

void runHeldNotes (benchmark::State& state, std::initializer_list<int> notes, bool poly)
{
    const juce::ScopedJuceInitialiser_GUI runtime;
    QuorvexProcessor processor;
    processor.setRateAndBufferSizeDetails (kRate, kBlock);
    processor.prepareToPlay (kRate, kBlock);
    setParameter (processor, "poly", poly ? 1.0f : 0.0f);
    setParameter (processor, "vca_mode", 0.0f);
    setParameter (processor, "env_s", 8.0f);

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (const int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
    processor.processBlock (buffer, midi);

    juce::MidiBuffer none;
    for (auto _ : state)
    {
        processor.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
    state.counters["realtime_x"] = benchmark::Counter (static_cast<double> (state.iterations()) * kBlock / kRate,
                                                       benchmark::Counter::kIsRate);
}

void monoNote (benchmark::State& state) { runHeldNotes (state, { 36 }, false); }
void sixPolyNotes (benchmark::State& state) { runHeldNotes (state, { 48, 52, 55, 59, 62, 65 }, true); }
} // namespace

BENCHMARK (monoNote)->Unit (benchmark::kMicrosecond);
BENCHMARK (sixPolyNotes)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
