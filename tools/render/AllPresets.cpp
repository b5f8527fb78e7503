/*
 * Renders every preset in the preset list into its own files under the --all-presets folder.
 * renderAllPresets walks the list, shows progress and hands each preset to renderOne, which builds
 * a new processor, applies the starting state, creates the preset's folder and chooses the notes
 * to play. It then writes the WAV, and the pattern MIDI and spectrogram when they apply. A failing
 * step ends that preset with an error string that is counted and printed, and the loop goes on to
 * the next preset.
 */
#include "AllPresets.h"

#include "PresetChoice.h"
#include "RenderSession.h"
#include "Spectrogram.h"
#include "StartingState.h"

#include "presets/PresetLibrary.h"

#include <cstdio>
#include <iostream>
#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace quorvex::render
{
namespace
{
// One bar of eighths around A1, with an accent and a held note: enough to
// hear the envelope, the filter and the glide of a preset.
constexpr QuickNote kRiffBar[] = {
    { 33, 110, 0.0, 0.4 }, { 33, 90, 0.5, 0.4 }, { 45, 120, 1.0, 0.25 }, { 33, 90, 1.5, 0.4 },
    { 36, 100, 2.0, 0.4 }, { 33, 90, 2.5, 0.4 }, { 40, 120, 3.0, 0.6 },  { 43, 90, 3.5, 0.4 },
};

// Repeats kRiffBar every four quarter notes across the render length and keeps only notes that
// start before the end; a note starting just before the end may still run past it.
std::vector<QuickNote> riffFor (const RenderOptions& options)
{
    std::vector<QuickNote> notes;
    // Render length in quarter notes at the fixed options.bpm: at 48000 Hz, 120 BPM and the
    // default 4 s, 192000 / 24000 = 8 quarters, which gives two bars and 16 notes.
    const double quarters = static_cast<double> (options.totalSamples()) / (options.sampleRate * 60.0 / options.bpm);
    for (double bar = 0.0; bar < quarters; bar += 4.0)
        for (auto note : kRiffBar)
            if (bar + note.startQ < quarters)
            {
                // note is a copy of the table entry, so shifting it into its bar leaves kRiffBar
                // unchanged for the next bar.
                note.startQ += bar;
                notes.push_back (note);
            }
    return notes;
}

// DIR/Folder/Name (no folder for presets in the preset root), without extension.
juce::File targetFor (const juce::File& dir, const juce::File& preset)
{
    // The label's folder part becomes a subfolder of dir; the caller adds .wav, .mid or .png with
    // withFileExtension.
    return dir.getChildFile (presetLabel (preset));
}

// Stops at the first failing step with error set, so a preset can leave a WAV behind without its
// MIDI or PNG.
bool renderOne (const RenderOptions& options, const juce::File& preset, juce::String& error)
{
    // A new processor for each preset, so no parameter or pattern state carries over from the
    // previous preset.
    QuorvexProcessor processor;
    if (! applyStartingState (processor, options, preset, error))
        return false;

    const auto target = targetFor (options.allPresets, preset);
    if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
    {
        error = "cannot create " + target.getParentDirectory().getFullPathName() + ": " + made.getErrorMessage();
        return false;
    }

    // A per-preset copy, because options is shared by every preset and must keep an empty output
    // and the user's notes.
    auto one = options;
    one.output = target.withFileExtension ("wav");
    // The raw sequencer switch counts as on above 0.5; a preset with it on plays its own pattern
    // and gets no riff.
    const bool sequence = processor.parameters.getRawParameterValue ("seq_on")->load() > 0.5f;
    // The riff is used only when neither --note nor --midi supplied notes.
    if (! sequence && options.notes.empty() && options.midiFile == juce::File())
        one.notes = riffFor (options);

    RenderResult result;
    if (! renderToFile (processor, one, result, error))
        return false;
    // The pattern is exported only after the render has succeeded.
    if (sequence && ! processor.exportPatternMidi (target.withFileExtension ("mid")))
    {
        error = "cannot write " + target.withFileExtension ("mid").getFullPathName();
        return false;
    }
    // The spectrogram is read from the WAV just written to one.output, so it has to come after
    // renderToFile.
    return ! options.spectrograms
        || writeSpectrogram (one.output, target.withFileExtension ("png"), presetLabel (preset), error);
}
} // namespace

// Returns the failure count: zero when every preset rendered, 1 for an empty list.
int renderAllPresets (const RenderOptions& options)
{
    const auto list = quorvex::quorvexPresetList (quorvex::presetRootFolder());
    if (list.isEmpty())
    {
        std::cerr << "quorvex-render: the preset list is empty (" << quorvex::presetRootFolder().getFullPathName()
                  << ")" << std::endl;
        return 1;
    }

#if JUCE_WINDOWS
    // On a terminal, progress stays on one line rewritten with a carriage return; otherwise a line
    // is printed for each finished preset.
    const bool terminal = _isatty (_fileno (stdout)) != 0;
#else
    const bool terminal = isatty (STDOUT_FILENO) != 0;
#endif
    int failures = 0;
    size_t lastWidth = 0;
    for (int i = 0; i < list.size(); ++i)
    {
        const auto label = presetLabel (list[i]);
        const auto progress = "[" + juce::String (i + 1) + "/" + juce::String (list.size()) + "] " + label;
        if (terminal)
        {
            // One line, rewritten for each preset.
            const auto width = static_cast<size_t> (progress.length());
            // Trailing spaces clear what is left of a longer previous line: after a 30-character
            // line, a 24-character one gets 6 spaces.
            std::cout << "\r" << progress << std::string (lastWidth > width ? lastWidth - width : 0, ' ') << std::flush;
            lastWidth = width;
        }

        juce::String error;
        if (! renderOne (options, list[i], error))
        {
            ++failures;
            // Ends the progress line first so the stderr message starts on its own line; lastWidth
            // is reset because the next progress starts on a fresh line.
            if (terminal)
                std::cout << std::endl;
            std::cerr << "quorvex-render: " << label << ": " << error << std::endl;
            lastWidth = 0;
        }
        else if (! terminal)
        {
            // When stdout is not a terminal, only successful presets appear here; failures go only
            // to stderr.
            std::cout << progress << std::endl;
        }
    }
    if (terminal)
        std::cout << std::endl;
    std::cout << (list.size() - failures) << " of " << list.size() << " presets rendered into "
              << options.allPresets.getFullPathName() << std::endl;
    return failures;
}
} // namespace quorvex::render
