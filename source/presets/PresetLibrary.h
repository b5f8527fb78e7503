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
// entry may write outside root or through a symbolic link. A failure (a
// read-only or missing disk, root being a file) leaves everything as it was
// and is described in the result.
juce::Result installFactoryPresets (const juce::File& root);

// The default preset's document, straight from the archive.
std::unique_ptr<juce::XmlElement> loadDefaultFactoryPreset();

// Presets are a few kilobytes; anything far larger is not one, and parsing it
// would stall the message thread.
inline constexpr juce::int64 kMaxPresetFileBytes = 1 << 20;

// A preset file's document, or nothing when it is missing, a folder, empty,
// too large or not an XML document; whyNot then says which.
std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file, juce::String& whyNot);
std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file);

// Writes a state document as a preset file through a temporary file moved
// into place, so a failed write leaves what was there. False when it could
// not, including when a folder stands at that name: Windows' replace call
// under Wine reports success there and leaves the folder.
bool writePresetFile (const juce::XmlElement& state, const juce::File& file);
} // namespace quorvex
