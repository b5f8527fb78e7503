#include "PresetCatalogue.h"

#include "PresetLibrary.h"

#include <filesystem>

namespace quorvex
{
PresetCatalogue::PresetCatalogue (juce::File rootFolder) : root (std::move (rootFolder)) {}

namespace
{
// Fine enough to tell two saves a few milliseconds apart: Windows gives the
// framework's times in milliseconds, Linux in whole seconds, so there the
// file system's own nanoseconds are read.
std::vector<juce::int64> modificationTimes (const juce::Array<juce::File>& folders)
{
    std::vector<juce::int64> times;
    times.reserve (static_cast<size_t> (folders.size()));
    for (const auto& folder : folders)
    {
#if JUCE_WINDOWS
        times.push_back (folder.getLastModificationTime().toMilliseconds());
#else
        std::error_code error;
        const auto time = std::filesystem::last_write_time (
            std::filesystem::u8path (folder.getFullPathName().toStdString()), error);
        times.push_back (error ? 0 : static_cast<juce::int64> (time.time_since_epoch().count()));
#endif
    }
    return times;
}
} // namespace

void PresetCatalogue::refreshIfChanged()
{
    if (readCount.load() > 0 && modificationTimes (folders) == lastTimes)
        return;

    juce::Array<juce::File> newFolders { root };
    newFolders.addArray (root.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes));
    // Taken before the list is read: a change made while it is read shows
    // at the next check.
    auto newTimes = modificationTimes (newFolders);
    auto newFiles = quorvexPresetList (root);
    juce::StringArray newNames;
    for (const auto& file : newFiles)
        newNames.add (presetNameOf (file));

    folders = std::move (newFolders);
    lastTimes = std::move (newTimes);
    {
        const juce::ScopedLock hold (lock);
        files.swapWith (newFiles);
        names.swapWith (newNames);
    }
    ++readCount;
}

int PresetCatalogue::size() const
{
    const juce::ScopedLock hold (lock);
    return files.size();
}

juce::String PresetCatalogue::nameAt (int index) const
{
    const juce::ScopedLock hold (lock);
    return names[index];
}

juce::File PresetCatalogue::fileAt (int index) const
{
    const juce::ScopedLock hold (lock);
    return files[index];
}
} // namespace quorvex
