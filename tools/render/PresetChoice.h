#pragma once

#include <juce_core/juce_core.h>

namespace quorvex::render
{
// The preset a --preset argument names: an existing file is read as it is;
// anything else is looked up by name in the preset list, the same list and
// order as the host's programs (exact name first, then ignoring case). Fails
// with a one-line message for an unknown name or one that several presets
// share.
bool choosePreset (const juce::String& nameOrFile, juce::File& preset, juce::String& error);

// The preset list entry a --program argument names.
bool choosePresetByIndex (int index, juce::File& preset, juce::String& error);

// "Folder/Name" of a preset in the list; presets in the root have no folder.
juce::String presetLabel (const juce::File& preset);

// One line per preset: its index and its label, tab-separated.
juce::String describePresets();
} // namespace quorvex::render
