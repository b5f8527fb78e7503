// quorvex-render: hosts the synthesizer without a display, like a DAW would,
// and renders MIDI and the sequencer to a WAV file.

#include "EditorPicture.h"
#include "RenderOptions.h"
#include "RenderSession.h"

#include "presets/PresetLibrary.h"

#include <iostream>

namespace
{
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
    const auto options = quorvex::render::parseArguments (args, error);
    if (! options)
        return failWith (error + " (try --help)");
    if (options->showHelp)
    {
        std::cout << quorvex::render::usageText();
        return 0;
    }

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    QuorvexProcessor processor;

    if (options->listParams)
    {
        std::cout << quorvex::render::describeParameters (processor);
        return 0;
    }

    if (options->state != juce::File())
    {
        juce::MemoryBlock blob;
        if (! options->state.loadFileAsData (blob) || blob.getSize() > static_cast<size_t> (quorvex::kMaxPresetFileBytes))
            return failWith ("cannot read state file: " + options->state.getFullPathName());
        juce::String whyNot;
        const auto state = QuorvexProcessor::readStateBlob (blob.getData(), static_cast<int> (blob.getSize()), whyNot);
        if (state == nullptr)
            return failWith (options->state.getFullPathName() + ": " + whyNot);
        processor.setFullState (*state);
    }

    if (options->preset != juce::File())
    {
        juce::String whyNot;
        const auto preset = quorvex::readPresetFile (options->preset, whyNot);
        if (preset == nullptr)
            return failWith (whyNot);
        processor.setFullState (*preset);
    }

    for (const auto& setting : options->settings)
        if (! quorvex::render::applyParameterSetting (processor, setting, error))
            return failWith (error);

    if (options->seed)
        processor.seedRandomness (*options->seed);
    if (options->generate)
        processor.generateRequest = true;

    quorvex::render::RenderResult result;
    const bool renderAudio = options->output != juce::File();
    if (renderAudio && ! quorvex::render::renderToFile (processor, *options, result, error))
        return failWith (error);

    if (options->exportMidi != juce::File() && ! processor.exportPatternMidi (options->exportMidi))
        return failWith ("cannot write MIDI file: " + options->exportMidi.getFullPathName());

    if (options->savePreset != juce::File())
    {
        const auto state = processor.getFullState();
        if (state == nullptr || ! state->writeTo (options->savePreset))
            return failWith ("cannot write preset: " + options->savePreset.getFullPathName());
    }

    if (options->editorPng != juce::File()
        && ! quorvex::render::writeEditorPicture (processor, options->editorPng,
                                                  options->uiScale.value_or (processor.uiScale.load()), error))
        return failWith (error);

    // Rendering does not need the preset folder, but the user should know.
    if (processor.presetProblem.isNotEmpty())
        std::cerr << "quorvex-render: warning: " << processor.presetProblem << std::endl;

    if (! renderAudio)
    {
        for (const auto& written : { options->editorPng, options->savePreset })
            if (written != juce::File())
                std::cout << "wrote " << written.getFullPathName() << std::endl;
        return 0;
    }

    const double audioSeconds = static_cast<double> (result.samples) / options->sampleRate;
    std::cout << "wrote " << options->output.getFullPathName() << ": " << audioSeconds << " s, "
              << options->channels << " ch, " << options->sampleRate << " Hz, peak "
              << juce::Decibels::toString (juce::Decibels::gainToDecibels (result.peak)) << ", "
              << (result.seconds > 0.0 ? audioSeconds / result.seconds : 0.0) << "x real time" << std::endl;
    return 0;
}
