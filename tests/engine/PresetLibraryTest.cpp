// The preset folder, the factory archive, and the host's programs.

#include "TestHost.h"

#include "BinaryData.h"
#include "presets/PresetLibrary.h"

namespace
{
// The four shapes the poly entry takes in factory preset documents, checked in the archive test.
enum class PolyForm
{
    on,
    off,
    noValue,   // a poly element without a value
    noElement, // no poly element at all
};

// Expected facts of one factory preset. folder and name locate its archive entry. model is the raw
// choice index, and sequencer is whether seq_on is above 0.5. hasUiScale is whether the document
// root carries a ui_scale attribute.
struct FactoryPreset
{
    const char* folder;
    const char* name;
    int model;
    bool sequencer;
    PolyForm poly;
    bool hasUiScale;
};

// In program-list order for a folder that holds only the factory set.
const FactoryPreset kFactory[] = {
    { "Monosynth", "202 - Bazz", 0, false, PolyForm::noValue, true },
    { "Monosynth", "202 - Bender", 0, false, PolyForm::noValue, true },
    { "Monosynth", "202 - McGruff", 0, true, PolyForm::noValue, true },
    { "Monosynth", "303 - Classy", 2, false, PolyForm::noValue, true },
    { "Monosynth", "303 - Delay Leader", 2, false, PolyForm::noValue, true },
    { "Monosynth", "303 - Grittee", 2, false, PolyForm::noValue, true },
    { "Monosynth", "303 - Squizzy", 2, false, PolyForm::noValue, true },
    { "Monosynth", "BB - LazerBeamer", 1, false, PolyForm::noValue, true },
    { "Polysynth", "202 - Classic Juno Chords", 0, false, PolyForm::on, true },
    { "Polysynth", "202 - Poly Brass", 0, true, PolyForm::on, true },
    { "Polysynth", "303 - Replicant", 2, false, PolyForm::on, true },
    { "Polysynth", "303 - Squelchy Poly", 2, false, PolyForm::on, true },
    { "Polysynth", "BB - Dirty Chords", 1, false, PolyForm::on, true },
    { "Sequences", "202 - 101Vibes", 0, true, PolyForm::noElement, false },
    { "Sequences", "202 - Bassy Arp", 0, true, PolyForm::noElement, false },
    { "Sequences", "202 - Classic Quacker", 0, true, PolyForm::noValue, true },
    { "Sequences", "202 - Cool Delay", 0, true, PolyForm::noElement, false },
    { "Sequences", "202 - Goofy", 0, true, PolyForm::noValue, true },
    { "Sequences", "202 - Grumbly", 0, true, PolyForm::noElement, false },
    { "Sequences", "202 - Quacker", 0, true, PolyForm::noElement, false },
    { "Sequences", "202 - Rolando", 0, true, PolyForm::noElement, false },
    { "Sequences", "202 - Sub Gurl", 0, true, PolyForm::noElement, false },
    { "Sequences", "202 - Wobbly", 0, true, PolyForm::noElement, false },
    { "Sequences", "303 - Blopper", 2, true, PolyForm::noElement, false },
    { "Sequences", "303 - Bubblin", 2, true, PolyForm::off, true },
    { "Sequences", "303 - Classic Acid", 2, true, PolyForm::noElement, false },
    { "Sequences", "303 - Cool Delay", 2, true, PolyForm::noElement, false },
    { "Sequences", "303 - Driver", 2, true, PolyForm::noElement, false },
    { "Sequences", "303 - GnarGnar", 2, true, PolyForm::noValue, true },
    { "Sequences", "303 - Subtle Acc", 2, true, PolyForm::noValue, true },
    { "Sequences", "303 - Tuffguy", 2, true, PolyForm::off, true },
    { "Sequences", "303 - U Know", 2, true, PolyForm::noElement, false },
    { "Sequences", "303 - Wubalub", 0, true, PolyForm::noElement, false },
    { "Sequences", "BB - Angree", 1, true, PolyForm::noElement, false },
    { "Sequences", "BB - Clean Del", 1, true, PolyForm::noElement, false },
    { "Sequences", "BB - Crash Course", 1, true, PolyForm::noElement, false },
    { "Sequences", "BB - Craunch", 1, true, PolyForm::off, true },
    { "Sequences", "BB - Delay Growl", 1, true, PolyForm::noElement, false },
    { "Sequences", "BB - Grit", 1, true, PolyForm::noElement, false },
    { "Sequences", "BB - Grunch", 1, true, PolyForm::off, true },
    { "Sequences", "BB - IDM Ride Release", 1, true, PolyForm::noElement, false },
    { "Sequences", "BB - Stacked Triangle", 1, true, PolyForm::noElement, false },
};

// Every test here works on the real preset root folder, deleting and rebuilding it, so tests that
// need a known state begin with freshFactoryFolder.
juce::File root() { return quorvex::presetRootFolder(); }

// A clean preset folder holding the freshly unpacked factory set.
void freshFactoryFolder()
{
    // Deleting first also removes the .factory_v2 marker, so the install below unpacks the full
    // set.
    root().deleteRecursively();
    quorvex::installFactoryPresets (root());
}

std::unique_ptr<juce::ZipFile> factoryArchive()
{
    // The false argument makes the stream read the embedded bytes in place without copying them.
    // The true argument gives the ZipFile ownership of that stream.
    return std::make_unique<juce::ZipFile> (
        new juce::MemoryInputStream (BinaryData::factory_presets_zip, BinaryData::factory_presets_zipSize, false),
        true);
}

// Lists the displayed preset names of files in the given order, for example "x" for
// ".hidden/x.quorvexpreset".
juce::StringArray names (const juce::Array<juce::File>& files)
{
    juce::StringArray out;
    for (const auto& f : files)
        out.add (quorvex::presetNameOf (f));
    return out;
}
} // namespace

TEST (FactoryPresets, ArchiveHoldsTheFortyTwoPresetsAsDocuments)
{
    const auto archive = factoryArchive();
    // The count is asserted first, so the per-preset lookups below cover every entry exactly once.
    ASSERT_EQ (archive->getNumEntries(), 42);
    for (const auto& p : kFactory)
    {
        SCOPED_TRACE (p.name);
        const auto entryName = juce::String (p.folder) + "/" + p.name + ".quorvexpreset";
        const int index = archive->getIndexOfFileName (entryName, false);
        ASSERT_GE (index, 0);
        const std::unique_ptr<juce::InputStream> in (archive->createStreamForEntry (index));
        const auto xml = juce::parseXML (in->readEntireStreamAsString());
        ASSERT_NE (xml, nullptr);

        EXPECT_EQ (xml->getTagName(), "PARAMS");
        // Every factory document must carry a banks attribute of this fixed length.
        EXPECT_EQ (xml->getStringAttribute ("banks").length(), 2752);
        EXPECT_EQ (xml->hasAttribute ("ui_scale"), p.hasUiScale);
        EXPECT_EQ (xml->getChildByAttribute ("id", "model")->getDoubleAttribute ("value"), p.model);
        EXPECT_EQ (xml->getChildByAttribute ("id", "seq_on")->getDoubleAttribute ("value") > 0.5, p.sequencer);
        // Every factory preset stores generate at 0.
        EXPECT_EQ (xml->getChildByAttribute ("id", "generate")->getDoubleAttribute ("value"), 0.0);

        const auto* poly = xml->getChildByAttribute ("id", "poly");
        switch (p.poly)
        {
            case PolyForm::noElement: EXPECT_EQ (poly, nullptr); break;
            case PolyForm::noValue:
                ASSERT_NE (poly, nullptr);
                EXPECT_FALSE (poly->hasAttribute ("value"));
                break;
            case PolyForm::on:
                ASSERT_NE (poly, nullptr);
                EXPECT_EQ (poly->getStringAttribute ("value"), "1.0");
                break;
            case PolyForm::off:
                ASSERT_NE (poly, nullptr);
                EXPECT_EQ (poly->getStringAttribute ("value"), "0.0");
                break;
        }
    }
    // The archive must list only files; the folders come from the entry paths alone.
    for (int i = 0; i < archive->getNumEntries(); ++i)
        EXPECT_FALSE (archive->getEntry (i)->filename.endsWithChar ('/')) << "no folder entries";
}

TEST (FactoryPresets, FirstRunUnpacksEverythingInListOrder)
{
    freshFactoryFolder();
    // The marker file is empty and is only there to record that the factory set was unpacked.
    EXPECT_TRUE (root().getChildFile (".factory_v2").existsAsFile());
    EXPECT_EQ (root().getChildFile (".factory_v2").getSize(), 0);
    for (const char* folder : { "Sequences", "Monosynth", "Polysynth" })
        EXPECT_TRUE (root().getChildFile (folder).isDirectory());

    // The expected order is kFactory order: folders sorted by name, Monosynth, Polysynth, then
    // Sequences, and presets sorted within each.
    const auto list = quorvex::quorvexPresetList (root());
    ASSERT_EQ (list.size(), 42);
    for (int i = 0; i < 42; ++i)
    {
        EXPECT_EQ (quorvex::presetNameOf (list[i]), kFactory[i].name);
        EXPECT_EQ (list[i].getParentDirectory().getFileName(), kFactory[i].folder);
    }

    QuorvexProcessor processor;
    // The host always sees 128 programs. Index 29 is "303 - Subtle Acc" in kFactory, indices past
    // the 42 presets read "-", and a negative index reads as empty.
    EXPECT_EQ (processor.getNumPrograms(), 128);
    EXPECT_EQ (processor.getProgramName (29), "303 - Subtle Acc");
    EXPECT_EQ (processor.getProgramName (42), "-");
    EXPECT_EQ (processor.getProgramName (-1), "");
}

TEST (FactoryPresets, MarkerStopsUnpackingAndUserEditsAreKept)
{
    freshFactoryFolder();
    // The Monosynth folder holds 8 presets, so removing it and one Sequences preset leaves 42 - 8
    // - 1 listed once the marker stops the install from restoring them.
    root().getChildFile ("Monosynth").deleteRecursively();
    root().getChildFile ("Sequences/303 - Classic Acid.quorvexpreset").deleteFile();
    quorvex::installFactoryPresets (root());
    EXPECT_TRUE (root().getChildFile ("Monosynth").isDirectory()) << "subfolders come back, empty";
    EXPECT_EQ (quorvex::quorvexPresetList (root()).size(), 42 - 8 - 1);

    const auto edited = root().getChildFile ("Sequences/303 - Driver.quorvexpreset");
    ASSERT_TRUE (edited.replaceWithText ("my own"));
    // Without the marker the install runs again and restores the 9 missing presets. The edited
    // preset must keep the user's text rather than be overwritten.
    root().getChildFile (".factory_v2").deleteFile();
    quorvex::installFactoryPresets (root());
    EXPECT_EQ (quorvex::quorvexPresetList (root()).size(), 42);
    EXPECT_EQ (edited.loadFileAsString(), "my own");
}

TEST (FactoryPresets, UnpackingNeverFollowsALinkOutOfTheFolder)
{
    root().deleteRecursively();
    ASSERT_TRUE (root().createDirectory());
    const juce::TemporaryFile outside;
    ASSERT_TRUE (outside.getFile().createDirectory());
    // The link puts a folder outside the root where the Monosynth subfolder belongs, so writing
    // through it would put files outside the root.
    if (! outside.getFile().createSymbolicLink (root().getChildFile ("Monosynth"), true))
    {
#if JUCE_WINDOWS // links need a privilege there that a user may not have
        GTEST_SKIP() << "this system does not let the test make a link";
#else
        FAIL() << "cannot make a link";
#endif
    }
    quorvex::installFactoryPresets (root());
    // Nothing may be written through the link, yet the marker is still created.
    EXPECT_EQ (outside.getFile().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_TRUE (root().getChildFile (".factory_v2").existsAsFile());
    // deleteFile removes only the link, not the folder it points to.
    root().getChildFile ("Monosynth").deleteFile();
    outside.getFile().deleteRecursively();
}

TEST (PresetList, FoldersFirstThenRootSortedIgnoringCase)
{
    root().deleteRecursively();
    for (const char* path :
         { "b/Zed.quorvexpreset", "B2/alpha.quorvexpreset", "a/deep/hidden.quorvexpreset", "a/Beta.quorvexpreset",
           "a/alpha.quorvexpreset", "top.quorvexpreset", "a/notes.txt", ".hidden/x.quorvexpreset" })
        ASSERT_TRUE (root().getChildFile (path).create());
    EXPECT_EQ (names (quorvex::quorvexPresetList (root())),
               juce::StringArray ({ "x", "alpha", "Beta", "Zed", "alpha", "top" }));
    // A missing root gives an empty list rather than an error.
    EXPECT_TRUE (quorvex::quorvexPresetList (root().getChildFile ("missing")).isEmpty());
}

TEST (Programs, RequestsLoadByListIndexOnTheMessageThread)
{
    freshFactoryFolder();
    QuorvexProcessor processor;
    processor.setCurrentProgram (3); // "303 - Classy"
    // setCurrentProgram only records the request; handleAsyncUpdate, the message-thread step,
    // performs the load.
    EXPECT_EQ (processor.getCurrentProgram(), 0) << "nothing happens until the message thread runs";
    processor.handleAsyncUpdate();
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_EQ (processor.shared.programName, "303 - Classy");
    EXPECT_EQ (processor.shared.programChangeCount.load(), 1);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("model")->load(), 2.0f);

    // Index 100 lies past the 42 presets. It becomes the current program but loads nothing, so the
    // change count stays at 1.
    processor.setCurrentProgram (100);
    processor.handleAsyncUpdate();
    EXPECT_EQ (processor.getCurrentProgram(), 100);
    EXPECT_EQ (processor.shared.programChangeCount.load(), 1) << "beyond the list nothing loads";

    // Asking again for the current index is ignored, and the pending slot keeps -1.
    processor.setCurrentProgram (100);
    EXPECT_EQ (processor.shared.pendingProgram.load(), -1) << "the current index is no request";

    // An unparsable preset still names the program and counts.
    root().getChildFile ("Monosynth/202 - Bazz.quorvexpreset").replaceWithText ("<broken");
    processor.setCurrentProgram (0);
    processor.handleAsyncUpdate();
    EXPECT_EQ (processor.shared.programName, "202 - Bazz");
    EXPECT_EQ (processor.shared.programChangeCount.load(), 2);
}

// A host that reopens a session may select the program the state came from
// again, before or after restoring the state (one DAW does so for a VST3):
// the user's changes made after picking the program must survive either way.
TEST (Programs, ReselectingTheStatesProgramKeepsTheSavedChanges)
{
    // Saves a state in which cutoff was changed to 1.25 after program 3 was loaded. That value
    // differs from what reloading program 3 would set.
    freshFactoryFolder();
    juce::MemoryBlock saved;
    {
        QuorvexProcessor processor;
        processor.setCurrentProgram (3); // "303 - Classy"
        processor.handleAsyncUpdate();
        auto* cutoff = processor.parameters.getParameter ("vcf_freq");
        cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (1.25f));
        processor.getStateInformation (saved);
    }
    for (const bool programFirst : { true, false })
    {
        QuorvexProcessor processor;
        if (programFirst)
            processor.setCurrentProgram (3);
        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        if (! programFirst)
            processor.setCurrentProgram (3);
        // serviceMessageThread runs the pending message-thread work, standing in for the
        // handleAsyncUpdate calls used above.
        processor.serviceMessageThread();
        EXPECT_EQ (processor.getCurrentProgram(), 3) << programFirst;
        EXPECT_EQ (processor.parameters.getRawParameterValue ("vcf_freq")->load(), 1.25f) << programFirst;
        EXPECT_FALSE (processor.getFullState()->hasAttribute ("program")) << "preset documents name no program";
    }

    // Another program after the restore still loads.
    QuorvexProcessor processor;
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    // Index 8 differs from the restored program 3, so it must load; the check is its poly value of
    // 1.
    processor.setCurrentProgram (8); // "202 - Classic Juno Chords"
    processor.serviceMessageThread();
    EXPECT_EQ (processor.parameters.getRawParameterValue ("poly")->load(), 1.0f);
}

namespace
{
// Summary of one preset's rendered output, compared across presets in the test below.
struct Listening
{
    std::string name;
    float peak = 0.0f;
    // Root mean square of every left-channel sample over the whole render.
    double rms = 0.0;
    double hotFraction = 0.0; // share of samples in the final stage's knee
    double centroid = 0.0;    // rough brightness: mean |slope| over mean |level|
};

// Plays a preset the way its folder suggests: sequences run the sequencer on
// a playing transport, mono presets a riff with accents, poly presets chords.
Listening listenTo (const FactoryPreset& preset, const juce::XmlElement& document)
{
    // Each listen starts from a fresh host. A fixed random seed and a fixed tempo keep every
    // render repeatable.
    TestHost host (48000.0, 2, 512);
    host.processor.setFullState (document);
    host.processor.seedRandomness (1);
    host.playing = true;
    host.bpm = 126.0;

    const bool poly = std::string (preset.folder) == "Polysynth";
    // Six seconds at 48 kHz is 288000 samples, rendered in blocks of 512.
    const int total = 48000 * 6;
    Listening l { preset.name };
    double sum = 0.0, slope = 0.0, level = 0.0;
    long hot = 0;
    float previous = 0.0f;
    for (int pos = 0; pos < total; pos += 512)
    {
        juce::MidiBuffer midi;
        const int beat = pos / 12000;
        // A note event is due every 12000 samples. The first block whose start lies less than 512
        // past a multiple of 12000 gets the note-ons, placed at offset pos % 12000 within that
        // block.
        if (pos % 12000 < 512)
        {
            // The root rises 3 semitones per beat over a 4-beat cycle. For example, beat 2 gives
            // root 42 and a mono note of 54, and poly adds 58, 61 and 65 as a four-note chord.
            const int root = 36 + (beat % 4) * 3;
            const auto velocity = static_cast<juce::uint8> (beat % 2 == 0 ? 120 : 90);
            const int chord[] = { 0, 4, 7, 11 };
            for (int n = 0; n < (poly ? 4 : 1); ++n)
                midi.addEvent (juce::MidiMessage::noteOn (1, root + 12 + chord[n], velocity), pos % 12000);
        }
        // One block later in each 12000-sample cycle releases all 128 notes, so held notes end
        // before the next event and release tails can be heard.
        if (pos % 12000 >= 8192 && pos % 12000 < 8192 + 512)
            for (int n = 0; n < 128; ++n)
                midi.addEvent (juce::MidiMessage::noteOff (1, n), 0);
        host.render (512, midi);
        for (int i = 0; i < 512; ++i)
        {
            const float x = host.buffer.getSample (0, i);
            l.peak = std::max (l.peak, std::abs (x));
            sum += static_cast<double> (x) * x;
            // Counts samples above 0.8 x 0.84 = 0.672 in magnitude.
            hot += std::abs (x) > 0.8f * 0.84f ? 1 : 0;
            slope += std::abs (x - previous);
            level += std::abs (x);
            previous = x;
        }
    }
    l.rms = std::sqrt (sum / total);
    l.hotFraction = static_cast<double> (hot) / total;
    // The floor stops a silent render from dividing by zero.
    l.centroid = slope / std::max (level, 1e-9);
    return l;
}
} // namespace

TEST (FactoryPresets, EachSoundsItsOwnWayWithoutClipping)
{
    const auto archive = factoryArchive();
    std::vector<Listening> heard;
    for (const auto& p : kFactory)
    {
        const int index =
            archive->getIndexOfFileName (juce::String (p.folder) + "/" + p.name + ".quorvexpreset", false);
        ASSERT_GE (index, 0) << p.name;
        const std::unique_ptr<juce::InputStream> in (archive->createStreamForEntry (index));
        const auto xml = juce::parseXML (in->readEntireStreamAsString());
        ASSERT_NE (xml, nullptr) << p.name;
        heard.push_back (listenTo (p, *xml));
        const auto& l = heard.back();
        EXPECT_GT (l.peak, 0.05f) << l.name << " is silent";
        EXPECT_GT (l.rms, 0.005) << l.name << " is nearly silent";
        // At most 2% of samples may exceed the knee threshold used in listenTo.
        EXPECT_LT (l.hotFraction, 0.02) << l.name << " sits in the output knee";
    }
    for (size_t a = 0; a < heard.size(); ++a)
        for (size_t b = a + 1; b < heard.size(); ++b)
        {
            // The sum of two absolute log ratios must exceed 0.02 for every pair. For example,
            // with equal brightness, the loudness of the two presets must differ by at least about
            // 2%, since e^0.02 is about 1.02.
            const double loudness = std::abs (std::log (heard[a].rms / heard[b].rms));
            const double brightness = std::abs (std::log (heard[a].centroid / heard[b].centroid));
            EXPECT_GT (loudness + brightness, 0.02) << heard[a].name << " sounds like " << heard[b].name;
        }
}

TEST (PresetEdges, UnreadablePresetFilesAreRefusedWithAReason)
{
    const juce::TemporaryFile scratch;
    ASSERT_TRUE (scratch.getFile().createDirectory());
    const auto dir = scratch.getFile();

    const auto folder = dir.getChildFile ("Folder.quorvexpreset");
    ASSERT_TRUE (folder.createDirectory());
    const auto empty = dir.getChildFile ("Empty.quorvexpreset");
    ASSERT_TRUE (empty.create());
    const auto binary = dir.getChildFile ("Binary.quorvexpreset");
    // Bytes that include zeros and a stray '<', so the content is neither empty nor a preset
    // document.
    const char noise[] = { 0, 1, 2, 3, '\xff', '\xfe', '<', 0, 'x' };
    ASSERT_TRUE (binary.replaceWithData (noise, sizeof (noise)));
    const auto huge = dir.getChildFile ("Huge.quorvexpreset");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        // Seeking to 100 MiB and writing one byte makes the file 104857601 bytes long. File
        // systems that support it store this file sparsely.
        out.setPosition (100 * 1024 * 1024); // a sparse 100 MB file
        out.writeByte ('<');
    }

    const struct
    {
        juce::File file;
        const char* reason;
    } cases[] = {
        { folder, "is a folder" },
        { empty, "is empty" },
        { binary, "not a preset document" },
        { huge, "too large" },
        { dir.getChildFile ("Missing.quorvexpreset"), "does not exist" },
    };
    for (const auto& c : cases)
    {
        // readPresetFile must both refuse the file and fill whyNot with a reason containing the
        // expected phrase.
        juce::String whyNot;
        EXPECT_EQ (quorvex::readPresetFile (c.file, whyNot), nullptr) << c.reason;
        EXPECT_TRUE (whyNot.contains (c.reason)) << whyNot.toStdString();
    }
    // The folder-shaped preset is not even listed.
    EXPECT_EQ (names (quorvex::quorvexPresetList (dir)), juce::StringArray ({ "Binary", "Empty", "Huge" }));
    dir.deleteRecursively();
}

TEST (PresetEdges, ABrokenProgramFileChangesNothingAndSaysWhy)
{
    freshFactoryFolder();
    QuorvexProcessor processor;
    // Captures the whole state before the failed load, so the test can prove the load changed
    // nothing.
    const auto before = processor.getFullState()->toString();
    const auto target = root().getChildFile ("Monosynth/202 - Bender.quorvexpreset");
    ASSERT_TRUE (target.replaceWithText ("not xml at all"));

    processor.setCurrentProgram (1);
    processor.handleAsyncUpdate();
    EXPECT_EQ (processor.getFullState()->toString(), before);
    // The problem message names the program index, 1, that failed to load.
    EXPECT_TRUE (processor.shared.presetProblem.contains ("program 1")) << processor.shared.presetProblem;
    EXPECT_EQ (target.loadFileAsString(), "not xml at all") << "the user's file is left alone";
}

TEST (PresetEdges, APresetFolderThatIsAFileLeavesTheProcessorWorking)
{
    root().deleteRecursively();
    ASSERT_TRUE (root().getParentDirectory().createDirectory());
    // A plain file now sits where the preset root folder should be created.
    ASSERT_TRUE (root().replaceWithText ("I am a file"));

    QuorvexProcessor processor;
    EXPECT_TRUE (processor.shared.presetProblem.contains ("cannot create the preset folder"))
        << processor.shared.presetProblem;
    // Model 2 means the default preset was applied even though the preset folder could not be
    // used.
    EXPECT_EQ (processor.parameters.getRawParameterValue ("model")->load(), 2.0f) << "the default preset still loads";
    // With no folder, no preset is listed, so program 0 reads "-".
    EXPECT_EQ (processor.getProgramName (0), "-");
    EXPECT_EQ (root().loadFileAsString(), "I am a file");

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.prepareToPlay (48000.0, 256);
    // Preparing and processing one block shows the processor still produces audio in this state.
    processor.processBlock (buffer, midi);
    root().deleteFile();
}

// Hosts ask for every program's name, often: the names come from memory,
// and the folder is read again once after each change to it.
TEST (Programs, NamesComeFromMemoryAndTheFolderIsReadOncePerChange)
{
    freshFactoryFolder();
    QuorvexProcessor processor;
    // reads() counts folder scans; constructing the processor performs exactly one.
    const auto& list = processor.programList();
    EXPECT_EQ (list.reads(), 1);
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < processor.getNumPrograms(); ++i)
            processor.getProgramName (i);
    EXPECT_EQ (processor.getProgramName (3), "303 - Classy");
    EXPECT_EQ (processor.getProgramName (42), "-");
    processor.setCurrentProgram (3);
    processor.handleAsyncUpdate();
    EXPECT_EQ (list.reads(), 1) << "nothing changed, nothing read";

    struct Change
    {
        const char* what;
        std::function<void()> make;
        int program; // requested after the change; the current one is never 0 here
        const char* nameAfter;
    };
    const Change changes[] = {
        { "a preset added to a subfolder",
          [] { root().getChildFile ("Monosynth/000 - First.quorvexpreset").create(); }, 0, "000 - First" },
        { "a preset removed", [] { root().getChildFile ("Monosynth/000 - First.quorvexpreset").deleteFile(); }, 0,
          "202 - Bazz" },
        { "a new subfolder with a preset",
          [] { root().getChildFile ("Aaa/Zero.quorvexpreset").create(); }, 0, "Zero" },
        { "a preset renamed",
          [] {
              root().getChildFile ("Aaa/Zero.quorvexpreset").moveFileTo (root().getChildFile ("Aaa/One.quorvexpreset"));
          },
          0, "One" },
    };
    int reads = list.reads();
    for (const auto& change : changes)
    {
        // Folder times move with the system's clock tick, a few milliseconds.
        juce::Thread::sleep (20);
        change.make();
        processor.setCurrentProgram (change.program);
        processor.handleAsyncUpdate();
        // Each change alters the folder's timestamp, so the next load rescans exactly once. "000 -
        // First" sorts before "202 - Bazz", and the folder "Aaa" sorts before "Monosynth", which
        // is why each of them lands at index 0.
        EXPECT_EQ (list.reads(), ++reads) << change.what;
        EXPECT_EQ (processor.getProgramName (change.program), change.nameAfter) << change.what;
        for (int i = 0; i < processor.getNumPrograms(); ++i)
            processor.getProgramName (i);
        // Moving the current program to 5 makes the next change's request for 0 a real request
        // rather than the ignored current index. Loading 5 with no folder change must not rescan.
        processor.setCurrentProgram (5);
        processor.handleAsyncUpdate();
        EXPECT_EQ (list.reads(), reads) << change.what << ": read once";
    }
}
