/*
 * Reads a rendered WAV and paints its spectrogram into a PNG, one plot column per FFT frame and
 * one row per logarithmic frequency band. For each of the 1000 columns, columnLevels reads 4096
 * samples centred on that column's time, averages up to two channels, applies a Hann window and
 * transforms. It then takes the loudest bin inside each row's frequency span and converts it to
 * dB. levelColour maps those levels to pixels. drawAxes paints the title, the frequency and time
 * grids and the legend over the finished pixels, and writePngFile saves the image.
 */
#include "Spectrogram.h"

#include "PngFile.h"

#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace quorvex::render
{
namespace
{
// The image size; kPlot is the area that holds the spectrogram pixels, with one column per frame
// and one row per band.
constexpr int kWidth = 1200, kHeight = 500;
const juce::Rectangle<int> kPlot { 80, 44, 1000, 400 }; // left margin: frequencies; right: the legend
constexpr int kFftOrder = 12;                           // 4096 points: 11.7 Hz bins at 48 kHz
constexpr int kFftSize = 1 << kFftOrder;
// A factor of 1000, three decades, spread over the 400 rows.
constexpr double kLowHz = 20.0, kHighHz = 20000.0;
// Levels at or below this show as the darkest colour, and silence is given this value rather than
// minus infinity.
constexpr float kFloorDb = -120.0f;

const juce::Colour kBackground { 0xff101014 }, kInk { 0xffd8d8e0 }, kGrid { 0x40ffffff };

// The typeface is built once from the embedded font data and shared by every label size.
juce::Font labelFont (float height)
{
    static const auto typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::d808_ttf, BinaryData::d808_ttfSize);
    return juce::Font (typeface).withHeight (height);
}

// Dark blue through purple, red and orange to pale yellow: darker is quieter.
juce::Colour levelColour (float db)
{
    static const juce::ColourGradient map = [] {
        juce::ColourGradient g (juce::Colour (0xff000004), 0.0f, 0.0f, juce::Colour (0xfffcffa4), 1.0f, 0.0f, false);
        g.addColour (0.25, juce::Colour (0xff420a68));
        g.addColour (0.5, juce::Colour (0xff932667));
        g.addColour (0.7, juce::Colour (0xffdd513a));
        g.addColour (0.85, juce::Colour (0xfffca50a));
        return g;
    }();
    // Maps the floor to 0 and 0 dB to 1: -60 dB gives (-60 + 120) / 120 = 0.5. Anything above 0 dB
    // clamps to the brightest colour.
    return map.getColourAtPosition (juce::jlimit (0.0, 1.0, static_cast<double> ((db - kFloorDb) / -kFloorDb)));
}

// Uses the row's centre: row 199 gives t = 1 - 199.5 / 400 = 0.50125, so 20 × 1000^0.50125 ≈ 638
// Hz.
double frequencyAtRow (int row) // row 0 is the top of the plot
{
    const double t = 1.0 - (row + 0.5) / kPlot.getHeight();
    return kLowHz * std::pow (kHighHz / kLowHz, t);
}

// The inverse for grid lines: 1 kHz gives log(50) / log(1000) × 400 ≈ 226.5, rounded to 227, so y
// = 444 - 227 = 217.
int rowOfFrequency (double hz)
{
    return kPlot.getBottom()
        - juce::roundToInt (std::log (hz / kLowHz) / std::log (kHighHz / kLowHz) * kPlot.getHeight());
}

// Levels in dB per plot row for the window centred on `centre`.
void columnLevels (juce::AudioFormatReader& reader, juce::int64 centre, juce::dsp::FFT& fft,
                   const juce::dsp::WindowingFunction<float>& window, std::vector<float>& levels)
{
    // Stereo is averaged to mono; extra channels beyond two are ignored.
    const int channels = static_cast<int> (juce::jmin (2u, reader.numChannels));
    juce::AudioBuffer<float> block (channels, kFftSize);
    block.clear();
    // The window starts half its size before the centre. JUCE's reader returns silence for
    // positions before the start or past the end, so edge columns are padded with zeros.
    reader.read (&block, 0, kFftSize, centre - kFftSize / 2, true, channels > 1);

    // The frequency-only transform works in place and needs twice the FFT size of room.
    std::vector<float> data (2 * kFftSize, 0.0f);
    for (int i = 0; i < kFftSize; ++i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            sum += block.getSample (ch, i);
        data[static_cast<size_t> (i)] = sum / static_cast<float> (channels);
    }
    window.multiplyWithWindowingTable (data.data(), kFftSize);
    // With `true`, only the non-negative half is computed, leaving magnitudes in bins 0 to 2048.
    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    // A full-scale sine through a Hann window peaks at a quarter of the size.
    const double binHz = reader.sampleRate / kFftSize;
    for (int row = 0; row < kPlot.getHeight(); ++row)
    {
        // A row spans from the next row's centre frequency up to its own. At 48 kHz, a bin is 11.7
        // Hz wide, so low rows often round to the same single bin and repeat its level.
        const double lowHz = frequencyAtRow (row + 1), highHz = frequencyAtRow (row);
        auto first = static_cast<int> (std::round (lowHz / binHz));
        auto last = static_cast<int> (std::round (highHz / binHz));
        // Clamps to the Nyquist bin and keeps `last` at or above `first`, so each row reads at
        // least one bin.
        first = juce::jlimit (0, kFftSize / 2, first);
        last = juce::jlimit (first, kFftSize / 2, last);
        float peak = 0.0f;
        for (int b = first; b <= last; ++b)
            peak = std::max (peak, data[static_cast<size_t> (b)]);
        // Dividing by 1024 puts a full-scale sine at 0 dB. A zero peak reads as the floor.
        levels[static_cast<size_t> (row)] = juce::Decibels::gainToDecibels (peak / (kFftSize / 4.0f), kFloorDb);
    }
}

void drawAxes (juce::Graphics& g, const juce::String& title, double seconds)
{
    g.setColour (kInk);
    g.setFont (labelFont (24.0f));
    g.drawText (title, 0, 6, kWidth, 30, juce::Justification::centred);

    g.setFont (labelFont (16.0f));
    // Labels of 1000 Hz and above are shown in kilohertz, such as "1k" and "20k".
    for (const double hz : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        const int y = rowOfFrequency (hz);
        g.setColour (kGrid);
        g.drawHorizontalLine (y, static_cast<float> (kPlot.getX()), static_cast<float> (kPlot.getRight()));
        g.setColour (kInk);
        const auto label = hz >= 1000.0 ? juce::String (hz / 1000.0) + "k" : juce::String (hz);
        g.drawText (label, 0, y - 8, kPlot.getX() - 8, 16, juce::Justification::centredRight);
    }
    g.drawText ("Hz", 0, kPlot.getY() - 24, kPlot.getX() - 8, 16, juce::Justification::centredRight);

    // Ten or fewer time ticks, at 1, 2 or 5 times a power of ten seconds.
    double step = 0.01;
    // Picks the smallest step that gives at most ten ticks: for 7 s, 0.5 gives 14 ticks, so 1 s is
    // chosen with 7 ticks. Beyond 5000 s, the 500 s step is kept.
    for (const double candidate :
         { 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0 })
    {
        step = candidate;
        if (seconds / candidate <= 10.0)
            break;
    }
    // The small tolerance lets the last tick at exactly `seconds` survive float error accumulated
    // from repeated `t += step`.
    for (double t = 0.0; t <= seconds + 1.0e-9; t += step)
    {
        const int x = kPlot.getX() + juce::roundToInt (t / seconds * kPlot.getWidth());
        g.setColour (kGrid);
        g.drawVerticalLine (x, static_cast<float> (kPlot.getY()), static_cast<float> (kPlot.getBottom()));
        g.setColour (kInk);
        g.drawText (juce::String (t, step < 1.0 ? 2 : 0) + " s", x - 40, kPlot.getBottom() + 6, 80, 16,
                    juce::Justification::centred);
    }
    g.drawRect (kPlot.expanded (1));

    // The legend: the colour scale with its levels.
    const juce::Rectangle<int> bar { kPlot.getRight() + 30, kPlot.getY(), 20, kPlot.getHeight() };
    // The top of the bar is 0 dB and its last row is the floor, matching the label positions
    // below.
    for (int y = 0; y < bar.getHeight(); ++y)
    {
        g.setColour (levelColour (kFloorDb * static_cast<float> (y) / static_cast<float> (bar.getHeight() - 1)));
        g.fillRect (bar.getX(), bar.getY() + y, bar.getWidth(), 1);
    }
    g.setColour (kInk);
    g.drawRect (bar.expanded (1));
    // Labels every 20 dB from 0 down to -120, seven in all.
    for (int db = 0; db >= static_cast<int> (kFloorDb); db -= 20)
    {
        const int y = bar.getY()
            + juce::roundToInt (static_cast<float> (db) / kFloorDb * static_cast<float> (bar.getHeight() - 1));
        g.drawText (juce::String (db), bar.getRight() + 4, y - 8, 40, 16, juce::Justification::centredLeft);
    }
    g.drawText ("dB", bar.getX() - 6, bar.getY() - 24, 40, 16, juce::Justification::centredLeft);
}
} // namespace

bool writeSpectrogram (const juce::File& wav, const juce::File& png, const juce::String& title, juce::String& error)
{
    juce::WavAudioFormat format;
    // The reader takes over the stream, and it is deleted if opening fails.
    const std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::FileInputStream (wav), true));
    // A zero length or sample rate would make the column centres and the time axis meaningless,
    // since drawAxes divides by the duration.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
    {
        error = "cannot read the render for its spectrogram: " + wav.getFullPathName();
        return false;
    }

    // The axes are drawn after the pixels, so grid lines lie over the spectrogram.
    juce::Image image (juce::Image::RGB, kWidth, kHeight, true);
    juce::Graphics g (image);
    g.fillAll (kBackground);

    juce::dsp::FFT fft (kFftOrder);
    const juce::dsp::WindowingFunction<float> window (kFftSize, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<float> levels (static_cast<size_t> (kPlot.getHeight()));
    for (int x = 0; x < kPlot.getWidth(); ++x)
    {
        // A 10 s render at 48 kHz has 480000 samples, so column 0 is centred at sample 240 and
        // column 999 at sample 479760.
        const auto centre =
            static_cast<juce::int64> ((x + 0.5) / kPlot.getWidth() * static_cast<double> (reader->lengthInSamples));
        columnLevels (*reader, centre, fft, window, levels);
        for (int row = 0; row < kPlot.getHeight(); ++row)
            image.setPixelAt (kPlot.getX() + x, kPlot.getY() + row, levelColour (levels[static_cast<size_t> (row)]));
    }
    drawAxes (g, title, static_cast<double> (reader->lengthInSamples) / reader->sampleRate);

    return writePngFile (image, png, "spectrogram", error);
}
} // namespace quorvex::render
