// The editor's preset actions: the menu, previous/next, loading and saving.

#include "EditorFixture.h"

#include "presets/PresetLibrary.h"

namespace
{
// This is one menu row after flattening. A submenu's own row has id 0 and is unticked. submenuOf
// names the row's parent and is empty at the top level.
struct MenuEntry
{
    juce::String text;
    int id;
    bool ticked;
    juce::String submenuOf;
};

// The walk is depth-first: a submenu's row comes before its items, and separators are dropped.
std::vector<MenuEntry> flatten (const juce::PopupMenu& menu, const juce::String& parent = {})
{
    std::vector<MenuEntry> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        if (item.subMenu != nullptr)
        {
            out.push_back ({ item.text, 0, false, parent });
            for (auto& e : flatten (*item.subMenu, item.text))
                out.push_back (e);
            continue;
        }
        out.push_back ({ item.text, item.itemID, item.isTicked, parent });
    }
    return out;
}

struct PresetTest : EditorFixture
{
    // The preset root is the folder the editor uses, so scratch folders sit among the real presets
    // and are removed in the destructor.
    juce::File root() const { return editor->presetDir(); }

    // A scratch folder inside the preset root, removed afterwards.
    juce::File scratchFolder (const juce::String& name)
    {
        auto folder = root().getChildFile (name);
        folder.createDirectory();
        scratch.add (folder);
        return folder;
    }

    // Volume is set before saving so a later load can be identified by the volume it restores. The
    // ASSERT ends only this helper on a failed write.
    void writePreset (const juce::File& file, float volume)
    {
        host.set ("volume", volume);
        ASSERT_TRUE (host.processor.getFullState()->writeTo (file));
    }

    ~PresetTest() override
    {
        for (auto& f : scratch)
            f.deleteRecursively();
    }

    juce::Array<juce::File> scratch;
};
} // namespace

TEST_F (PresetTest, MenuHasFolderSubmenusThenRootFiles)
{
    const auto r = root();
    // List order is kept. The menu groups only consecutive entries of the same folder, compared
    // ignoring case, and a root file sits at the top level where it falls in the list.
    const juce::Array<juce::File> list {
        r.getChildFile ("Bass/One.quorvexpreset"),
        r.getChildFile ("BASS/303 - Subtle Acc.quorvexpreset"), // folders compare ignoring case
        r.getChildFile ("Leads/Two.quorvexpreset"),
        r.getChildFile ("Top.quorvexpreset"),
        r.getChildFile ("Bass/Again.quorvexpreset"),
    };
    const auto entries = flatten (editor->buildPresetMenu (list));
    // "Save preset..." comes first with id 1, and each preset row's id is 100 plus its index in
    // the list.
    const std::vector<std::tuple<juce::String, int, bool, juce::String>> expected {
        { "Save preset...", 1, false, "" },
        { "Bass", 0, false, "" },
        { "One", 100, false, "Bass" },
        { "303 - Subtle Acc", 101, true, "Bass" }, // ticked by the current preset name
        { "Leads", 0, false, "" },
        { "Two", 102, false, "Leads" },
        { "Top", 103, false, "" },
        { "Bass", 0, false, "" }, // a folder met again starts another submenu
        { "Again", 104, false, "Bass" },
    };
    ASSERT_EQ (entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (entries[i].text, std::get<0> (expected[i])) << i;
        EXPECT_EQ (entries[i].id, std::get<1> (expected[i])) << i;
        EXPECT_EQ (entries[i].ticked, std::get<2> (expected[i])) << i;
        EXPECT_EQ (entries[i].submenuOf, std::get<3> (expected[i])) << i;
    }

    // An empty list leaves only the save row.
    const auto empty = flatten (editor->buildPresetMenu ({}));
    ASSERT_EQ (empty.size(), 1u);
    EXPECT_EQ (empty[0].text, "Save preset...");
}

TEST_F (PresetTest, MenuResultLoadsTheListEntry)
{
    const auto folder = scratchFolder ("Menu Test");
    writePreset (folder.getChildFile ("Loud.quorvexpreset"), 9.0f);
    host.set ("volume", 2.0f);
    // Id 101 selects list entry 1. Loading it restores volume 9 and names the preset after the
    // file's stem.
    editor->handlePresetMenuResult (
        101, { folder.getChildFile ("Nothing.quorvexpreset"), folder.getChildFile ("Loud.quorvexpreset") });
    EXPECT_NEAR (host.get ("volume"), 9.0f, 1e-4f);
    EXPECT_EQ (editor->getPresetName(), "Loud");
    EXPECT_EQ (editor->getStatusText(), "LOADED  LOUD");

    // Out-of-range ids and a dismissed menu do nothing.
    for (const int id : { 0, 2, 99, 102 })
        editor->handlePresetMenuResult (id, { folder.getChildFile ("Loud.quorvexpreset") });
    // Id 0 is a dismissed menu, 2 and 99 are not preset ids, and 102 is past the one-entry list,
    // so the name stays Loud.
    EXPECT_EQ (editor->getPresetName(), "Loud");
}

TEST_F (PresetTest, StepsThroughTheListAndWraps)
{
    // The list comes from the preset root. The step starts from the entry matching the current
    // preset name and wraps modulo the list size.
    const auto list = quorvex::quorvexPresetList (root());
    ASSERT_GT (list.size(), 2);
    const int current = list.indexOf (root().getChildFile ("Sequences/303 - Subtle Acc.quorvexpreset"));
    ASSERT_GE (current, 0);

    editor->stepPreset (+1);
    EXPECT_EQ (editor->getPresetName(), quorvex::presetNameOf (list[(current + 1) % list.size()]));
    editor->stepPreset (-1);
    EXPECT_EQ (editor->getPresetName(), "303 - Subtle Acc");
    EXPECT_EQ (editor->getStatusText(), "LOADED  303 - SUBTLE ACC");

    // No match: next gives the first preset, previous the last.
    const auto outside = juce::File::createTempFile ("Unlisted.old");
    // Saving outside the root gives the current preset a name the list lacks, so stepping then
    // starts from the ends.
    editor->savePresetTo (outside);
    EXPECT_EQ (editor->getPresetName(), outside.getFileNameWithoutExtension());
    editor->stepPreset (+1);
    EXPECT_EQ (editor->getPresetName(), quorvex::presetNameOf (list.getFirst()));
    editor->savePresetTo (outside);
    editor->stepPreset (-1);
    EXPECT_EQ (editor->getPresetName(), quorvex::presetNameOf (list.getLast()));
    // savePresetTo wrote the file with the preset extension, so that is the file deleted.
    outside.withFileExtension ("quorvexpreset").deleteFile();
}

TEST_F (PresetTest, DuplicateNamesStepFromTheLastOne)
{
    const auto a = scratchFolder ("Dup A"), b = scratchFolder ("Dup B");
    writePreset (a.getChildFile ("Same.quorvexpreset"), 1.0f);
    writePreset (b.getChildFile ("Same.quorvexpreset"), 2.0f);
    writePreset (b.getChildFile ("Zafter.quorvexpreset"), 3.0f);
    editor->loadPresetFile (a.getChildFile ("Same.quorvexpreset"));
    // Both Same presets match by name. Next from Dup A/Same gives Zafter, the entry after Dup
    // B/Same, so stepping starts from the last match; volume 3 confirms the load.
    editor->stepPreset (+1);
    EXPECT_EQ (editor->getPresetName(), "Zafter");
    EXPECT_NEAR (host.get ("volume"), 3.0f, 1e-4f);
}

TEST_F (PresetTest, EmptyFolderSaysNoPresets)
{
    const auto r = root();
    const auto away = r.getSiblingFile ("presets-away-" + juce::Uuid().toString());
    ASSERT_TRUE (r.moveFileTo (away));
    // With the root moved away there is nothing to step to. The editor reports this and recreates
    // the root empty.
    editor->stepPreset (+1);
    EXPECT_EQ (editor->getStatusText(), "NO PRESETS SAVED");
    EXPECT_TRUE (r.isDirectory()) << "the folder is made when missing";
    // The recreated empty root is removed so the real one can move back.
    r.deleteRecursively();
    ASSERT_TRUE (away.moveFileTo (r));
}

TEST_F (PresetTest, SavesWithThePresetExtension)
{
    const auto folder = scratchFolder ("Save Test");
    host.set ("volume", 6.0f);
    // The given extension is replaced with .quorvexpreset, and the preset takes the file's stem as
    // its name; nothing is written under the old name.
    editor->savePresetTo (folder.getChildFile ("Bass.old"));
    const auto saved = folder.getChildFile ("Bass.quorvexpreset");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Bass.old").exists());
    EXPECT_EQ (editor->getPresetName(), "Bass");
    EXPECT_EQ (editor->getStatusText(), "SAVED  BASS");

    // Reloading the saved file restores volume 6.
    host.set ("volume", 1.0f);
    editor->loadPresetFile (saved);
    EXPECT_NEAR (host.get ("volume"), 6.0f, 1e-4f);
}

TEST_F (PresetTest, FailedSaveSaysSoAndKeepsWhatWasThere)
{
    const auto folder = scratchFolder ("Failed Save");
    // The target is a folder: nothing can be written there.
    const auto blocked = folder.getChildFile ("Blocked.quorvexpreset");
    blocked.createDirectory();
    blocked.getChildFile ("inside.txt").replaceWithText ("kept");
    // A folder in the way makes the save fail. The status names the target upper-cased, the
    // current preset name stays, and the folder's contents are untouched.
    editor->savePresetTo (blocked);
    EXPECT_EQ (editor->getStatusText(), "SAVE FAILED  BLOCKED");
    EXPECT_EQ (editor->getPresetName(), "303 - Subtle Acc");
    EXPECT_EQ (blocked.getChildFile ("inside.txt").loadFileAsString(), "kept");

    // A missing parent folder also makes the save fail, because the folder is not created.
    editor->savePresetTo (folder.getChildFile ("No Such Folder/Lost.quorvexpreset"));
    EXPECT_EQ (editor->getStatusText(), "SAVE FAILED  LOST");
}

TEST_F (PresetTest, BrokenFileChangesNothing)
{
    const auto folder = scratchFolder ("Broken");
    const auto broken = folder.getChildFile ("Broken.quorvexpreset");
    // This is a truncated state file. Loading it must change no parameter, keep the preset name
    // and report CANNOT LOAD with the file's stem.
    broken.replaceWithText ("<QuorvexState><PARAM id=");
    host.set ("volume", 4.0f);
    editor->loadPresetFile (broken);
    EXPECT_NEAR (host.get ("volume"), 4.0f, 1e-4f);
    EXPECT_EQ (editor->getPresetName(), "303 - Subtle Acc");
    EXPECT_EQ (editor->getStatusText(), "CANNOT LOAD  BROKEN");
}
