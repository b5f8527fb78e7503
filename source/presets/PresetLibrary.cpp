#include "PresetLibrary.h"

#include "BinaryData.h"

namespace quorvex
{
namespace
{
void sortByPath (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
}

juce::Array<juce::File> presetsIn (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kPresetExtension,
                                        juce::File::FollowSymlinks::yes);
    sortByPath (files);
    return files;
}

std::unique_ptr<juce::ZipFile> openFactoryArchive()
{
    return std::make_unique<juce::ZipFile> (
        new juce::MemoryInputStream (BinaryData::factory_presets_zip, BinaryData::factory_presets_zipSize, false),
        true);
}
} // namespace

juce::File presetRootFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quorvex Presets");
}

juce::String presetNameOf (const juce::File& file) { return file.getFileNameWithoutExtension(); }

juce::Array<juce::File> quorvexPresetList (const juce::File& root)
{
    auto folders = root.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
    sortByPath (folders);

    juce::Array<juce::File> list;
    for (const auto& folder : folders)
        list.addArray (presetsIn (folder));
    list.addArray (presetsIn (root));
    return list;
}

void installFactoryPresets (const juce::File& root)
{
    const auto marker = root.getChildFile (".factory_v2");
    if (! marker.exists())
    {
        if (root.createDirectory().wasOk())
        {
            const auto archive = openFactoryArchive();
            for (int i = 0; i < archive->getNumEntries(); ++i)
                if (archive->uncompressEntry (i, root, juce::ZipFile::OverwriteFiles::no, juce::ZipFile::FollowSymlinks::no)
                        .failed())
                    break;
        }
        // Written even after a failure, so a broken unpacking is not retried
        // on every start.
        marker.create();
    }
    for (const char* folder : { "Sequences", "Monosynth", "Polysynth" })
        root.getChildFile (folder).createDirectory();
}

std::unique_ptr<juce::XmlElement> loadDefaultFactoryPreset()
{
    const auto archive = openFactoryArchive();
    const int index = archive->getIndexOfFileName (kDefaultPresetEntry, false);
    if (index < 0)
        return nullptr;
    const std::unique_ptr<juce::InputStream> in (archive->createStreamForEntry (index));
    if (in == nullptr)
        return nullptr;
    return juce::parseXML (in->readEntireStreamAsString());
}

std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;
    return juce::parseXML (file);
}
} // namespace quorvex
