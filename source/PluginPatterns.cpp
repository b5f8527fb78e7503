// The pattern store's duties: regeneration on request, the hand-over of
// pattern images between threads, and the MIDI export.

#include "PluginProcessor.h"

#include "VoiceEngine.h"

void QuorvexProcessor::runGenerateCheck()
{
    const float g = controls.values.generate;
    if (g > 0.5f && prevGenerate <= 0.5f)
        regeneratePatterns();
    // Looked at before it is taken: an exchange on every block would cost
    // a locked instruction even when nobody asked.
    else if (shared.generateRequest.load (std::memory_order_relaxed) && shared.generateRequest.exchange (false))
        regeneratePatterns();
    prevGenerate = g;
}

void QuorvexProcessor::regeneratePatterns()
{
    banks.generate (0.0f);
    patterns.publish (banks);
    engine->clearStepRecords();
}

quorvex::PublishedSteps QuorvexProcessor::readStepRecords() const
{
    quorvex::PublishedSteps steps;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& record = shared.stepRecords[i];
        steps[i] = { record.note.load(), record.accent.load(), record.slide.load(), record.gate.load() };
    }
    return steps;
}

void QuorvexProcessor::replacePatterns (const void* data, size_t size) { patterns.post (data, size); }

quorvex::SeqBanks::Image QuorvexProcessor::readPatterns() const
{
    quorvex::SeqBanks::Image image;
    patterns.read (image);
    return image;
}

juce::MidiMessageSequence QuorvexProcessor::buildPatternExport() const
{
    quorvex::ParamSnapshot params;
    for (int i = 0; i < quorvex::kNumParameters; ++i)
        params.*(quorvex::kSnapshotFields[i].member) = getControlValue (i);
    quorvex::SeqBanks store (0u); // rows only; its engine is never used
    patterns.read (store);
    return quorvex::buildPatternSequence (params, readStepRecords(), store);
}

bool QuorvexProcessor::exportPatternMidi (const juce::File& file) const
{
    return quorvex::writePatternMidiFile (buildPatternExport(), file);
}
