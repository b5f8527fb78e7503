// The editor's preset actions (menu, previous/next, load, save) and the MIDI
// drag-out of the current pattern.

#include "QuorvexEditor.h"

#include "PluginProcessor.h"
#include "presets/PresetLibrary.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using namespace quorvex::layout;

namespace
{
// Preset ids are 100 plus the index in the list handed to the menu callback, so an id maps
// straight back to its file.
constexpr int kSaveItemId = 1;
constexpr int kFirstPresetItemId = 100;

// Full paths are compared without regard to case.
bool sameFolder (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}
} // namespace

juce::File QuorvexEditor::presetDir() const
{
    const auto root = quorvex::presetRootFolder();
    // The folder is created on each call, and the result of that attempt is not checked here.
    root.createDirectory();
    return root;
}

void QuorvexEditor::stepPreset (int delta)
{
    // The list is read again on every step, so files added or removed since the last step are
    // picked up.
    const auto list = quorvex::quorvexPresetList (presetDir());
    const int n = list.size();
    if (n == 0)
    {
        setStatus ("NO PRESETS SAVED");
        return;
    }
    int match = -1;
    // With duplicate names, the last match wins because the loop keeps overwriting match.
    for (int i = 0; i < n; ++i)
        if (quorvex::presetNameOf (list[i]) == presetName)
            match = i; // the last of equal names
    // With 4 presets and no match, +1 starts from -1 and lands on index 0, while -1 starts from 0
    // and lands on index 3, the last preset.
    const int start = (match < 0 && delta < 0) ? 0 : match;
    // C++ % can return a negative value, so n is added before the second modulo to keep the index
    // in 0 to n-1. From match 3 of 4, +1 wraps to 0.
    loadPresetFile (list[((start + delta) % n + n) % n]);
}

void QuorvexEditor::loadPresetFile (const juce::File& file)
{
    const auto xml = quorvex::readPresetFile (file);
    // A null result from reading the file leaves the state and presetName unchanged.
    if (xml == nullptr)
    {
        // Nothing changes; say so rather than leave the click unanswered.
        setStatus ("CANNOT LOAD  " + quorvex::presetNameOf (file).toUpperCase());
        return;
    }
    processor.setFullState (*xml);
    presetName = quorvex::presetNameOf (file);
    setStatus ("LOADED  " + presetName.toUpperCase());
    // showChanges runs only after the full state and presetName are both set.
    showChanges();
}

void QuorvexEditor::savePresetTo (const juce::File& chosen)
{
    const auto state = processor.getFullState();
    // If there is no state to save, the method returns without any status message.
    if (state == nullptr)
        return;
    const auto name = chosen.getFileNameWithoutExtension();
    // The extension is forced, so a chosen name without it still saves as a .quorvexpreset file.
    if (! quorvex::writePresetFile (*state, chosen.withFileExtension ("quorvexpreset")))
    {
        setStatus ("SAVE FAILED  " + name.toUpperCase());
        return;
    }
    presetName = name;
    setStatus ("SAVED  " + presetName.toUpperCase());
}

juce::PopupMenu QuorvexEditor::buildPresetMenu (const juce::Array<juce::File>& list) const
{
    juce::PopupMenu menu;
    menu.addItem (kSaveItemId, "Save preset...");
    if (list.isEmpty())
        return menu;
    menu.addSeparator();

    const auto root = presetDir();
    // An item is ticked when its name equals the current presetName, so every file with that name
    // is ticked.
    const auto addPreset = [this, &list] (juce::PopupMenu& to, int index) {
        const auto name = quorvex::presetNameOf (list[index]);
        to.addItem (kFirstPresetItemId + index, name, true, name == presetName);
    };
    // The loop relies on the list keeping files of one folder next to each other. A folder
    // appearing in two separate runs gives two submenus.
    for (int j = 0; j < list.size();)
    {
        const auto folder = list[j].getParentDirectory();
        if (sameFolder (folder, root))
        {
            addPreset (menu, j++);
            continue;
        }
        // A run of files in one folder becomes that folder's submenu.
        juce::PopupMenu sub;
        while (j < list.size() && sameFolder (list[j].getParentDirectory(), folder))
            addPreset (sub, j++);
        menu.addSubMenu (folder.getFileName(), sub);
    }
    return menu;
}

void QuorvexEditor::handlePresetMenuResult (int result, const juce::Array<juce::File>& list)
{
    // A dismissed menu returns 0 and does nothing.
    if (result == kSaveItemId)
        launchSaveChooser();
    else if (result >= kFirstPresetItemId && result < kFirstPresetItemId + list.size())
        loadPresetFile (list[result - kFirstPresetItemId]);
}

void QuorvexEditor::showPresetMenu()
{
    if (getPeer() == nullptr)
        return; // not on a screen (drawn into an image): no place for a menu
    const auto list = quorvex::quorvexPresetList (presetDir());
    const auto anchor = localAreaToGlobal (
        juce::Rectangle<int> (kPresetMenuAnchor.x, kPresetMenuAnchor.y, kPresetMenuAnchor.w, kPresetMenuAnchor.h));
    buildPresetMenu (list).showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (anchor),
        [safe = juce::Component::SafePointer<QuorvexEditor> (this), list] (int result) {
            if (safe != nullptr)
                safe->handlePresetMenuResult (result, list);
        });
}

void QuorvexEditor::launchSaveChooser()
{
    // The chooser is kept in a member so it outlives this call while its asynchronous dialog is
    // open.
    saveChooser = std::make_unique<juce::FileChooser> (
        "Save preset", presetDir().getChildFile ("MyPatch.quorvexpreset"), "*.quorvexpreset");
    saveChooser->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<QuorvexEditor> (this)] (const juce::FileChooser& chooser) {
            const auto chosen = chooser.getResult();
            // A cancelled dialog yields an empty File, and nothing is saved.
            if (safe != nullptr && chosen != juce::File())
                safe->savePresetTo (chosen);
        });
}

juce::File QuorvexEditor::midiDragFile()
{
#if JUCE_WINDOWS
    // Windows gives every user a temporary folder of their own
    // (%LOCALAPPDATA%\Temp), which others cannot reach.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvex");
    // The folder is refused if creating it fails, if it is not a directory or if it is a symbolic
    // link.
    if (! folder.createDirectory() || ! folder.isDirectory() || folder.isSymbolicLink())
        return {};
#else
    // The shared temporary folder is writable by everyone, and a fixed name
    // there could be planted as a link to one of this user's files. The file
    // lives in a folder of this user's own, reachable by nobody else.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quorvex-" + juce::String (static_cast<int> (::getuid())));
    const auto path = folder.getFullPathName();
    ::mkdir (path.toRawUTF8(), S_IRWXU);

    struct stat info
    {};
    // lstat does not follow links, so a link at this path fails S_ISDIR. The folder must also
    // belong to this user and grant no group or other permissions.
    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {};
#endif
    // The file name is fixed, so each drag overwrites the previous export.
    return folder.getChildFile ("quorvex_pattern.mid");
}

void QuorvexEditor::grabMidiDrag()
{
    const auto file = midiDragFile();
    // An empty File from midiDragFile means no usable folder, and this is reported the same way as
    // a failed export.
    if (file == juce::File() || ! processor.exportPatternMidi (file))
    {
        setStatus ("MIDI EXPORT FAILED");
        return;
    }
    // Passing false means the drop target may copy the file but not move it.
    performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this);
    setStatus ("DRAG MIDI OUT");
}
