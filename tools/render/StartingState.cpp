/*
 * Builds the processor's starting state from the options one step at a time and stops at the first
 * step that fails, leaving its message in `error`. Later steps act on top of earlier ones. A
 * preset replaces the state a blob set, the pattern image replaces the patterns, and --set values
 * override both. The seed is set before the pattern generations run.
 */
#include "StartingState.h"

#include "OfflineHost.h"

#include "presets/PresetLibrary.h"

namespace quorvex::render
{
namespace
{
bool applyStateBlob (QuorvexProcessor& processor, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock blob;
    // The size cap is checked before parsing, and a read failure or an oversized file gets the
    // same message.
    if (! file.loadFileAsData (blob) || blob.getSize() > static_cast<size_t> (quorvex::kMaxPresetFileBytes))
    {
        error = "cannot read state file: " + file.getFullPathName();
        return false;
    }
    juce::String whyNot;
    // On failure, readStateBlob returns null and gives its reason, which is prefixed with the
    // file's path.
    const auto state = QuorvexProcessor::readStateBlob (blob.getData(), static_cast<int> (blob.getSize()), whyNot);
    if (state == nullptr)
    {
        error = file.getFullPathName() + ": " + whyNot;
        return false;
    }
    processor.setHostState (*state);
    return true;
}

// --banks: Base64 text, or @FILE holding it; exactly one image.
bool applyPatternImage (QuorvexProcessor& processor, const juce::String& argument, juce::String& error)
{
    auto text = argument;
    if (argument.startsWithChar ('@'))
    {
        // A relative name after '@' is resolved against the current working directory. Files over
        // 64 KiB are refused before reading.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argument.substring (1));
        if (! file.existsAsFile() || file.getSize() > 64 * 1024)
        {
            error = "--banks: cannot read a pattern image from " + file.getFullPathName();
            return false;
        }
        text = file.loadFileAsString();
    }
    juce::MemoryOutputStream image;
    // Trimming allows surrounding whitespace, such as a trailing newline in the file. The decoded
    // size must equal the image size exactly.
    if (! juce::Base64::convertFromBase64 (image, text.trim()) || image.getDataSize() != quorvex::SeqBanks::kImageBytes)
    {
        error = "--banks: not a pattern image (standard Base64 of exactly "
            + juce::String (static_cast<int> (quorvex::SeqBanks::kImageBytes)) + " bytes)";
        return false;
    }
    processor.replacePatterns (image.getData(), image.getDataSize());
    return true;
}

// The processor generates patterns at the start of a block when asked; a
// block of no samples runs that and renders nothing.
void generatePatterns (QuorvexProcessor& processor, int times)
{
    // Two channels of zero samples, with the same empty MIDI buffer reused for every call.
    juce::AudioBuffer<float> none (2, 0);
    juce::MidiBuffer midi;
    for (int i = 0; i < times; ++i)
    {
        processor.requestGenerate();
        processor.processBlock (none, midi);
    }
}
} // namespace

bool applyStartingState (QuorvexProcessor& processor, const RenderOptions& options, const juce::File& preset,
                         juce::String& error)
{
    // A default File means no state file was given.
    if (options.state != juce::File() && ! applyStateBlob (processor, options.state, error))
        return false;

    // The preset arrives as a file argument rather than through options.preset; a default File
    // skips this step.
    if (preset != juce::File())
    {
        juce::String whyNot;
        const auto document = quorvex::readPresetFile (preset, whyNot);
        if (document == nullptr)
        {
            error = whyNot;
            return false;
        }
        processor.setFullState (*document);
    }

    if (options.banks.isNotEmpty() && ! applyPatternImage (processor, options.banks, error))
        return false;

    // Settings are applied in the order given, and the first failure stops the rest.
    for (const auto& setting : options.settings)
        if (! host::setParameterText (processor, setting.id, setting.value, error))
            return false;

    // Seeding before the generations makes them follow the seed.
    if (options.seed)
        processor.seedRandomness (static_cast<juce::int64> (*options.seed));
    // With regenerate at 0, no generation runs.
    generatePatterns (processor, options.regenerate);
    return true;
}

juce::String patternImageBase64 (const QuorvexProcessor& processor)
{
    const auto image = processor.readPatterns();
    return juce::Base64::toBase64 (image.data(), image.size());
}
} // namespace quorvex::render
