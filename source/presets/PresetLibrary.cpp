/*
 * Finds, installs and reads preset files. The list holds the presets of the root's immediate
 * subfolders in path order, then the root's own. The factory set is unpacked from the embedded zip
 * archive only while a marker file is absent. The three category folders are ensured on every
 * install call. Every document, file or default, passes through parseDocumentText, so its bytes
 * are checked before the framework's parser sees them.
 */
#include "PresetLibrary.h"

#include "BinaryData.h"
#include "DocumentText.h"

namespace quorvex
{
namespace
{
// Ordering by full path while ignoring case makes the list independent of the order in which the
// folder listing comes back.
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

// The ZipFile owns and deletes the stream (true), and the stream reads the embedded bytes without
// copying them (false).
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

// Only one level of subfolders is searched: presets in folders nested deeper are not listed.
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

juce::Result installFactoryPresets (const juce::File& root)
{
    auto result = juce::Result::ok();
    // Keeps the message of the first failure. Later steps still run, but their failures do not
    // replace it.
    const auto fail = [&result] (const juce::String& what) {
        if (result.wasOk())
            result = juce::Result::fail (what);
    };

    // Once the marker exists, deleted factory presets are not restored. OverwriteFiles::no also
    // leaves files the user already has under a factory name untouched.
    const auto marker = root.getChildFile (".factory_v2");
    if (! marker.exists())
    {
        if (const auto created = root.createDirectory(); created.failed())
        {
            fail ("cannot create the preset folder " + root.getFullPathName() + ": " + created.getErrorMessage());
        }
        else
        {
            const auto archive = openFactoryArchive();
            for (int i = 0; i < archive->getNumEntries(); ++i)
            {
                const auto unpacked = archive->uncompressEntry (i, root, juce::ZipFile::OverwriteFiles::no,
                                                                juce::ZipFile::FollowSymlinks::no);
                if (unpacked.failed())
                {
                    fail ("factory presets not unpacked: " + unpacked.getErrorMessage());
                    // Stops at the first entry that fails. The marker below is still written.
                    break;
                }
            }
        }
        // Written even after a failure, so a broken unpacking is not retried
        // on every start.
        if (root.isDirectory() && marker.create().failed())
            fail ("cannot write " + marker.getFullPathName());
    }
    // Ensured on every call, so a removed category folder comes back, but only when the root is a
    // folder.
    for (const char* name : { "Sequences", "Monosynth", "Polysynth" })
    {
        const auto folder = root.getChildFile (name);
        if (root.isDirectory() && ! folder.isDirectory() && folder.createDirectory().failed())
            fail ("cannot create " + folder.getFullPathName());
    }
    return result;
}

std::unique_ptr<juce::XmlElement> loadDefaultFactoryPreset()
{
    const auto archive = openFactoryArchive();
    // An exact, case-sensitive name match. The result is null when the entry is missing, cannot be
    // opened or does not parse, and the parse reason is dropped.
    const int index = archive->getIndexOfFileName (kDefaultPresetEntry, false);
    if (index < 0)
        return nullptr;
    const std::unique_ptr<juce::InputStream> in (archive->createStreamForEntry (index));
    if (in == nullptr)
        return nullptr;
    juce::MemoryBlock bytes;
    in->readIntoMemoryBlock (bytes);
    juce::String ignored;
    return parseDocumentText (bytes.getData(), bytes.getSize(), ignored);
}

std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file, juce::String& whyNot)
{
    const auto path = file.getFullPathName();
    // The cheap checks come first. The size cap keeps an oversized file from being loaded into
    // memory, and every reason starts with the path.
    if (file.isDirectory())
        whyNot = path + " is a folder, not a preset";
    else if (! file.existsAsFile())
        whyNot = path + " does not exist";
    else if (file.getSize() == 0)
        whyNot = path + " is empty";
    else if (file.getSize() > kMaxPresetFileBytes)
        whyNot = path + " is too large to be a preset (" + juce::File::descriptionOfSizeInBytes (file.getSize()) + ")";
    else
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
        {
            whyNot = path + " cannot be read";
            return nullptr;
        }
        juce::String problem;
        if (auto document = parseDocumentText (bytes.getData(), bytes.getSize(), problem))
            return document;
        whyNot = path + " is not a preset document (" + problem + ")";
    }
    return nullptr;
}

// For callers that need no reason, a failure only yields null.
std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file)
{
    juce::String ignored;
    return readPresetFile (file, ignored);
}

bool writePresetFile (const juce::XmlElement& state, const juce::File& file)
{
    // A folder path is refused before writing. Otherwise the result is whether writeTo succeeded.
    return ! file.isDirectory() && state.writeTo (file);
}
} // namespace quorvex
