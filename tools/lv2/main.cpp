// Writes the factory presets into the LV2 bundle as presets that carry their
// own state, after the framework has written the bundle's description.
//
// The framework lists a plug-in's programs as LV2 presets that hold only a
// program number, taken from whatever preset folder the machine that built
// the bundle had. The program list is rebuilt at run time from the user's own
// folder, so those numbers name other presets as soon as it differs. Here each
// factory preset is written with its whole state document (in the framework's
// state string, which the plug-in restores like a host's saved state), and the
// program-number presets are removed.
//
// quorvex-lv2-presets FACTORY_PRESET_FOLDER LV2_BUNDLE_FOLDER PLUGIN_URI

#include "presets/PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

struct FactoryPreset
{
    juce::String uri, label, state;
};

// The preset URI names the preset, so a host that remembers it finds the same
// preset in a later version of the bundle.
juce::String presetUri (const juce::String& pluginUri, const juce::File& file)
{
    const auto folder = file.getParentDirectory().getFileName();
    return pluginUri + ":preset/" + juce::URL::addEscapeChars (folder, false) + "/"
        + juce::URL::addEscapeChars (quorvex::presetNameOf (file), false);
}

bool readPresets (const juce::File& folder, const juce::String& pluginUri, std::vector<FactoryPreset>& presets)
{
    for (const auto& file : quorvex::quorvexPresetList (folder))
    {
        juce::String whyNot;
        const auto xml = quorvex::readPresetFile (file, whyNot);
        if (xml == nullptr)
        {
            std::cerr << "quorvex-lv2-presets: " << file.getFullPathName() << ": " << whyNot << "\n";
            return false;
        }
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        presets.push_back ({ presetUri (pluginUri, file), quorvex::presetNameOf (file), state.toBase64Encoding() });
    }
    if (presets.empty())
        std::cerr << "quorvex-lv2-presets: no presets in " << folder.getFullPathName() << "\n";
    return ! presets.empty();
}

// The framework's manifest: the plug-in and its editor, then one entry per
// program. Everything from the first program entry on is dropped.
bool manifestWithoutPrograms (const juce::File& manifest, const juce::String& pluginUri, juce::String& kept)
{
    const auto text = manifest.loadFileAsString();
    if (! text.contains ("<" + pluginUri + ">"))
    {
        std::cerr << "quorvex-lv2-presets: " << manifest.getFullPathName() << " does not describe " << pluginUri
                  << "\n";
        return false;
    }
    const auto programs = text.indexOf ("\n<" + pluginUri + ":preset1>");
    kept = programs < 0 ? text : text.substring (0, programs + 1);
    return true;
}

bool replaceFile (const juce::File& file, const juce::String& text)
{
    juce::TemporaryFile temporary (file);
    if (! temporary.getFile().replaceWithText (text, false, false, "\n")
        || ! temporary.overwriteTargetFileWithTemporary())
    {
        std::cerr << "quorvex-lv2-presets: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: quorvex-lv2-presets FACTORY_PRESET_FOLDER LV2_BUNDLE_FOLDER PLUGIN_URI\n";
        return 2;
    }
    const juce::File presetFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const juce::String pluginUri (argv[3]);
    const auto stateKey = pluginUri + ":StateString"; // the framework's state property

    std::vector<FactoryPreset> presets;
    juce::String manifest;
    if (! readPresets (presetFolder, pluginUri, presets)
        || ! manifestWithoutPrograms (bundle.getChildFile ("manifest.ttl"), pluginUri, manifest))
        return 1;

    // The manifest names the presets; their states, a few kilobytes each, stay
    // in presets.ttl until a host asks for one.
    for (const auto& p : presets)
        manifest << "<" << p.uri << ">\n"
                 << "\ta pset:Preset ;\n"
                 << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                 << "\trdfs:label " << turtleString (p.label) << " ;\n"
                 << "\trdfs:seeAlso <presets.ttl> .\n\n";

    juce::String states;
    states << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           << "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
           << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
           << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    for (const auto& p : presets)
        states << "<" << p.uri << ">\n"
               << "\ta pset:Preset ;\n"
               << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
               << "\trdfs:label " << turtleString (p.label) << " ;\n"
               << "\tstate:state [ <" << stateKey << "> " << turtleString (p.state) << " ] .\n\n";

    if (! replaceFile (bundle.getChildFile ("presets.ttl"), states)
        || ! replaceFile (bundle.getChildFile ("manifest.ttl"), manifest))
        return 1;
    std::cout << "quorvex-lv2-presets: " << presets.size() << " presets written into " << bundle.getFullPathName()
              << "\n";
    return 0;
}
