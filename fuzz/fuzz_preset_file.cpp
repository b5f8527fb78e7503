// Preset files: the input is written to a .quorvexpreset file, read with the
// preset loader and, when it yields a document, applied the way a program
// change applies it. The restored state must keep its documented ranges and
// a short note must render finite, bounded audio.

#include "FuzzHost.h"
#include "presets/PresetLibrary.h"

namespace
{
quorvex::fuzz::Host* host = nullptr;
juce::File presetFile;

void writeFile (const juce::File& file, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (f == nullptr)
        quorvex::fuzz::fail ("cannot write %s", file.getFullPathName().toRawUTF8());
    if (size > 0 && std::fwrite (data, 1, size, f) != size)
        quorvex::fuzz::fail ("short write to %s", file.getFullPathName().toRawUTF8());
    std::fclose (f);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    host = new quorvex::fuzz::Host();
    // Beside the user's own presets, as a saved preset would be.
    presetFile = quorvex::presetRootFolder()
                     .getChildFile ("Sequences")
                     .getChildFile (juce::String ("Fuzz Input") + quorvex::kPresetExtension);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    auto& processor = *host->processor;
    host->restart();

    writeFile (presetFile, data, size);
    if (const auto xml = quorvex::readPresetFile (presetFile))
    {
        processor.setFullState (*xml);
        host->checkStateInvariants();
    }
    quorvex::fuzz::playShortNote (*host);
    return 0;
}
