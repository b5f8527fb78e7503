/*
 * Resolves --preset and --program choices to files in the preset list and formats preset labels.
 * Every call re-reads the list from presetRootFolder, so indexes and labels follow the list's
 * current order. presetLabel supplies the "Folder/Name" text used in ambiguity errors,
 * describePresets and the --all-presets file names.
 */
#include "PresetChoice.h"

#include "presets/PresetLibrary.h"

namespace quorvex::render
{
juce::String presetLabel (const juce::File& preset)
{
    const auto folder = preset.getParentDirectory();
    const auto name = quorvex::presetNameOf (preset);
    // Only the immediate parent folder's name is used, so a preset in Bass under the root is
    // labelled "Bass/" plus its name.
    return folder == quorvex::presetRootFolder() ? name : folder.getFileName() + "/" + name;
}

bool choosePreset (const juce::String& nameOrFile, juce::File& preset, juce::String& error)
{
    // A path relative to the working folder takes priority over a preset name that happens to
    // match.
    const auto asFile = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);
    if (asFile.existsAsFile())
    {
        preset = asFile;
        return true;
    }

    const auto list = quorvex::quorvexPresetList (quorvex::presetRootFolder());
    // Exact names are tried first, and case is ignored only when no exact match exists; "acid"
    // with presets "Acid" and "ACID" finds none exactly and two ignoring case, so it is reported
    // as ambiguous.
    for (const bool ignoreCase : { false, true })
    {
        juce::Array<juce::File> matches;
        for (const auto& file : list)
        {
            const auto name = quorvex::presetNameOf (file);
            if (ignoreCase ? name.equalsIgnoreCase (nameOrFile) : name == nameOrFile)
                matches.add (file);
        }
        if (matches.size() == 1)
        {
            preset = matches.getFirst();
            return true;
        }
        if (matches.size() > 1)
        {
            juce::StringArray labels;
            for (const auto& m : matches)
                labels.add (presetLabel (m));
            error = "preset name '" + nameOrFile + "' is ambiguous: " + labels.joinIntoString (", ");
            return false;
        }
    }
    error = "no preset file or preset named '" + nameOrFile + "' (see --list-presets)";
    return false;
}

bool choosePresetByIndex (int index, juce::File& preset, juce::String& error)
{
    const auto list = quorvex::quorvexPresetList (quorvex::presetRootFolder());
    // Rejects negative indexes and any index at or beyond the list's size.
    if (! juce::isPositiveAndBelow (index, list.size()))
    {
        error = "no preset at program " + juce::String (index) + " (the list has " + juce::String (list.size())
            + ", see --list-presets)";
        return false;
    }
    preset = list[index];
    return true;
}

juce::String describePresets()
{
    juce::String text;
    const auto list = quorvex::quorvexPresetList (quorvex::presetRootFolder());
    for (int i = 0; i < list.size(); ++i)
        text << i << "\t" << presetLabel (list[i]) << "\n";
    return text;
}
} // namespace quorvex::render
