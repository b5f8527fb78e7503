#pragma once

#include <juce_core/juce_core.h>

// The user's preset folder and the factory presets compiled into the program.
// Everything here touches files: message thread only.
namespace quorvex
{
inline constexpr const char* kPresetExtension = ".quorvexpreset";
inline constexpr const char* kDefaultPresetEntry = "Sequences/303 - Subtle Acc.quorvexpreset";

// "Quorvex Presets" in the user's documents folder (not created here).
juce::File presetRootFolder();

// Every preset file: each immediate subfolder's presets, folder by folder,
// then the presets directly in root; each group sorted by full path,
// case-insensitively. Read fresh from the disk on every call.
juce::Array<juce::File> quorvexPresetList (const juce::File& root);

// A preset's name: its file name without the extension.
juce::String presetNameOf (const juce::File& file);

// First use for a user: unpacks the factory archive into root unless its
// marker says that happened already, writes the marker, and makes sure the
// factory subfolders exist. Existing files are never overwritten, and no
// entry may write outside root or through a symbolic link.
void installFactoryPresets (const juce::File& root);

// The default preset's document, straight from the archive.
std::unique_ptr<juce::XmlElement> loadDefaultFactoryPreset();

// A preset file's document, or nothing when it is missing or malformed.
std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file);
} // namespace quorvex
