// Times one full editor paint (a model change, a window shown) at 100 % and
// 200 % zoom: with every text already in the text cache, and with the LCD
// message changing on every paint so that one text is rendered afresh.

#include "PluginProcessor.h"
#include "editor/QuorvexEditor.h"

#include <benchmark/benchmark.h>

namespace
{
void paintEditor (benchmark::State& state, float scale, bool freshText)
{
    const juce::ScopedJuceInitialiser_GUI runtime;
    QuorvexProcessor processor;
    QuorvexEditor editor (processor);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (800 * scale), juce::roundToInt (540 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    int message = 0;
    for (auto _ : state)
    {
        if (freshText)
        {
            editor.setStatus ("VOLUME  " + juce::String (message++));
            editor.showChanges();
        }
        editor.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (400, 270));
    }
}
} // namespace

BENCHMARK_CAPTURE (paintEditor, editor_100_cached_text, 1.0f, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (paintEditor, editor_100_fresh_lcd_text, 1.0f, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (paintEditor, editor_200_cached_text, 2.0f, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (paintEditor, editor_200_fresh_lcd_text, 2.0f, true)->Unit (benchmark::kMicrosecond);
