#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvex
{
// The preset list as the host's programs see it. Hosts ask for every
// program's name, one call each and often, so the names are kept and the
// folder is read again only after it changed: adding, removing or renaming a
// preset or a subfolder moves the modification time of the folder that holds
// it, and a few of those times are all a check looks at.
class PresetCatalogue
{
public:
    // Empty until the first refresh.
    explicit PresetCatalogue (juce::File root);

    // Reads the list again when the folder changed since the last read.
    // One thread at a time: the message thread, or a renderer's own.
    void refreshIfChanged();

    // From the last read; no file work. Any thread.
    int size() const;
    juce::String nameAt (int index) const; // empty beyond the list
    juce::File fileAt (int index) const;   // a default File beyond the list

    // How often the folder has been read (tests).
    int reads() const noexcept { return readCount.load(); }

private:
    const juce::File root;
    mutable juce::CriticalSection lock; // guards files and names
    juce::Array<juce::File> files;
    juce::StringArray names;
    juce::Array<juce::File> folders; // root and its subfolders at the last read
    std::vector<juce::int64> lastTimes;
    std::atomic<int> readCount { 0 };
};
} // namespace quorvex
