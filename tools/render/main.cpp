// quorvex-render: hosts the synthesizer without a display, like a DAW would,
// and renders MIDI and the sequencer to a WAV file.

#include "AllPresets.h"
#include "EditorPicture.h"
#include "LayoutJson.h"
#include "PresetChoice.h"
#include "RenderOptions.h"
#include "RenderSession.h"
#include "Spectrogram.h"
#include "StartingState.h"

#include "VoiceEngine.h"
#include "presets/PresetLibrary.h"

#include <iostream>

namespace
{
// Prints the message with the tool's prefix to stderr and returns exit code 2, which is kept apart
// from the 1 returned when the all-presets render fails.
int failWith (const juce::String& message)
{
    std::cerr << "quorvex-render: " << message << std::endl;
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    // parseArguments returns an empty optional on bad arguments and leaves the reason in error.
    const auto options = quorvex::render::parseArguments (args, error);
    if (! options)
        return failWith (error + " (try --help)");
    if (options->showHelp)
    {
        std::cout << quorvex::render::usageText();
        return 0;
    }

    // Help and layout JSON are answered before the JUCE runtime starts and before any processor is
    // built.
    if (options->layoutJson)
    {
        std::cout << quorvex::render::editorLayoutJson();
        return 0;
    }

    // Declared before the processor, so the runtime is destroyed after it and stays alive for
    // every later step, including the editor picture.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    // The first processor unpacks the factory presets on first use, so it
    // exists before the preset list is read.
    QuorvexProcessor processor;

    if (options->listParams)
    {
        std::cout << quorvex::render::describeParameters (processor);
        return 0;
    }
    if (options->listPresets)
    {
        std::cout << quorvex::render::describePresets();
        return 0;
    }
    if (options->allPresets != juce::File())
        return quorvex::render::renderAllPresets (*options) == 0 ? 0 : 1;

    juce::File preset;
    if (options->preset.isNotEmpty() && ! quorvex::render::choosePreset (options->preset, preset, error))
        return failWith (error);
    // When both a preset name and a program index are given, the index is resolved second and
    // overwrites the file chosen by name.
    if (options->program && ! quorvex::render::choosePresetByIndex (*options->program, preset, error))
        return failWith (error);
    if (! quorvex::render::applyStartingState (processor, *options, preset, error))
        return failWith (error);

    quorvex::render::RenderResult result;
    const bool renderAudio = options->output != juce::File();
    // Without an output file, result keeps its default values and is only read on the rendering
    // path below.
    if (renderAudio && ! quorvex::render::renderToFile (processor, *options, result, error))
        return failWith (error);

    if (options->exportMidi != juce::File() && ! processor.exportPatternMidi (options->exportMidi))
        return failWith ("cannot write MIDI file: " + options->exportMidi.getFullPathName());

    if (options->savePreset != juce::File())
    {
        const auto state = processor.getFullState();
        if (state == nullptr || ! quorvex::writePresetFile (*state, options->savePreset))
            return failWith ("cannot write preset: " + options->savePreset.getFullPathName());
    }

    if (options->editorPng != juce::File()
        && ! quorvex::render::writeEditorPicture (processor, options->editorPng,
                                                  options->uiScale.value_or (processor.shared.uiScale.load()), error))
        return failWith (error);

    if (options->spectrogram != juce::File())
    {
        const auto title =
            preset != juce::File() ? quorvex::render::presetLabel (preset) : options->output.getFileName();
        // The spectrogram is drawn from the audio file named by the output option.
        if (! quorvex::render::writeSpectrogram (options->output, options->spectrogram, title, error))
            return failWith (error);
    }

    // Rendering does not need the preset folder, but the user should know.
    if (processor.shared.presetProblem.isNotEmpty())
        std::cerr << "quorvex-render: warning: " << processor.shared.presetProblem << std::endl;

    if (options->dumpBanks)
        std::cout << quorvex::render::patternImageBase64 (processor) << std::endl;

    if (! renderAudio)
    {
        // Only the picture and preset paths are listed here, and empty entries are skipped.
        for (const auto& written : { options->editorPng, options->savePreset })
            if (written != juce::File())
                std::cout << "wrote " << written.getFullPathName() << std::endl;
        return 0;
    }

    // For example, 96000 samples at 48000 Hz give 2 s of audio, and rendering it in 0.5 s reports
    // 4x real time. A render time of zero prints 0 rather than dividing by it.
    const double audioSeconds = static_cast<double> (result.samples) / options->sampleRate;
    std::cout << "wrote " << options->output.getFullPathName() << ": " << audioSeconds << " s, " << options->channels
              << " ch, " << options->sampleRate << " Hz, peak "
              << juce::Decibels::toString (juce::Decibels::gainToDecibels (result.peak)) << ", "
              << (result.seconds > 0.0 ? audioSeconds / result.seconds : 0.0) << "x real time ("
              << quorvex::VoiceEngine::instructionSet() << ")" << std::endl;
    return 0;
}
