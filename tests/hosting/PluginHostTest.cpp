// The built plug-in binaries, loaded and played through the framework's own
// plug-in hosting the way a DAW does it.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// A playing transport at 120 BPM that the test advances block by block.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        info.setTimeInSamples (samples);
        return info;
    }

    void advance (int n)
    {
        samples += n;
        ppq = static_cast<double> (samples) / (kRate / 2.0);
    }

    double ppq = 0.0;
    juce::int64 samples = 0;
};

// Two quick notes on top of the default preset's running sequence.
juce::MidiBuffer notesFor (juce::int64 blockStart, int n)
{
    const struct
    {
        juce::int64 at;
        bool on;
        int note;
    } events[] = { { 12000, true, 60 }, { 36000, false, 60 }, { 60000, true, 64 }, { 70000, false, 64 } };
    juce::MidiBuffer midi;
    for (const auto& e : events)
        if (e.at >= blockStart && e.at < blockStart + n)
        {
            const int offset = static_cast<int> (e.at - blockStart);
            midi.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.note, static_cast<juce::uint8> (110))
                                : juce::MidiMessage::noteOff (1, e.note),
                           offset);
        }
    return midi;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

// The index of the program the host lists under `name`, or -1.
int programNamed (juce::AudioProcessor& p, const juce::String& name)
{
    for (int i = 0; i < p.getNumPrograms(); ++i)
        if (p.getProgramName (i) == name)
            return i;
    return -1;
}

void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// The framework's hosting stores a plug-in's own state bytes in its own
// Base64 ("<size>.<text>") inside a document of its own: XML in the binary
// envelope for a VST3, Turtle text for an LV2. The text of that document,
// and where in it the plug-in's bytes are (their Base64 opens with the
// plug-in's envelope, "VC2!").
struct HostedState
{
    juce::String text;
    bool enveloped = false; // the text is XML in the binary envelope
    int start = -1, end = -1;
};

HostedState findPluginBytes (const juce::MemoryBlock& hostState)
{
    HostedState found;
    if (const auto outer =
            juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
    {
        found.text = outer->toString();
        found.enveloped = true;
    }
    else
    {
        found.text = hostState.toString();
    }
    const juce::String alphabet (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
    for (int dot = found.text.indexOfChar ('.'); dot > 0; dot = found.text.indexOfChar (dot + 1, '.'))
    {
        int start = dot;
        while (start > 0 && juce::CharacterFunctions::isDigit (found.text[start - 1]))
            --start;
        int end = dot + 1;
        while (end < found.text.length() && alphabet.containsChar (found.text[end]))
            ++end;
        juce::MemoryBlock bytes;
        if (start < dot && bytes.fromBase64Encoding (found.text.substring (start, end)) && bytes.getSize() > 8
            && std::memcmp (bytes.getData(), "VC2!", 4) == 0)
        {
            found.start = start;
            found.end = end;
            return found;
        }
    }
    return found;
}

// The plug-in's own bytes in a host's stored state (empty if none).
juce::MemoryBlock pluginBytes (const juce::MemoryBlock& hostState)
{
    const auto found = findPluginBytes (hostState);
    juce::MemoryBlock bytes;
    if (found.start >= 0)
        bytes.fromBase64Encoding (found.text.substring (found.start, found.end));
    return bytes;
}

// Edits the plug-in's state document inside a host's stored state, as
// the plug-in would have saved it; empty when there is none.
juce::MemoryBlock withPluginDocument (const juce::MemoryBlock& hostState,
                                      const std::function<void (juce::XmlElement&)>& edit)
{
    auto found = findPluginBytes (hostState);
    const auto bytes = pluginBytes (hostState);
    auto document = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), static_cast<int> (bytes.getSize()));
    if (document == nullptr)
        return {};
    edit (*document);
    juce::MemoryBlock replaced;
    juce::AudioProcessor::copyXmlToBinary (*document, replaced);
    // Whatever the wrapper keeps after the plug-in's envelope stays.
    const auto envelopeSize =
        9 + static_cast<size_t> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (bytes.getData(), 4)));
    if (envelopeSize < bytes.getSize())
        replaced.append (juce::addBytesToPointer (bytes.getData(), static_cast<int> (envelopeSize)),
                         bytes.getSize() - envelopeSize);
    const auto text = found.text.replaceSection (found.start, found.end - found.start, replaced.toBase64Encoding());

    juce::MemoryBlock result;
    if (found.enveloped)
    {
        if (const auto outer = juce::parseXML (text))
            juce::AudioProcessor::copyXmlToBinary (*outer, result);
    }
    else
    {
        result.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        if (hostState.getSize() > 0 && static_cast<const char*> (hostState.getData())[hostState.getSize() - 1] == 0)
            result.append ("", 1);
    }
    return result;
}

// Runs the renderer with the given arguments and returns what it printed.
juce::String runRenderer (const juce::StringArray& args)
{
    juce::StringArray command { QUORVEX_RENDERER };
    command.addArray (args);
    juce::ChildProcess renderer;
    if (! renderer.start (command))
        return {};
    const auto output = renderer.readAllProcessOutput();
    return renderer.getExitCode() == 0 ? output : juce::String();
}

// The 55 display names, in host order, as the renderer lists them.
juce::StringArray parameterNames()
{
    juce::StringArray names;
    for (const auto& line : juce::StringArray::fromLines (runRenderer ({ "--list-params" }).trim()))
        names.add (juce::StringArray::fromTokens (line, "\t", "")[2]);
    return names;
}

class HostedPlugin : public ::testing::TestWithParam<const char*>
{
public:
    // The other half of AStateStoredByOneProcessPlaysTheSameInAnother, run by
    // that test in a process of its own: a new instance restores the stored
    // state and plays the test's notes without grit into a WAV file.
    static int restoreAndPlay (const juce::String& formatName, const juce::File& state, const juce::File& wav)
    {
        SetUpTestSuite();
        int status = 1;
        {
            juce::MemoryBlock stored;
            auto plugin = load (describe (formatName));
            if (plugin != nullptr && state.loadFileAsData (stored))
            {
                plugin->setStateInformation (stored.getData(), static_cast<int> (stored.getSize()));
                status = writeWav (playWithoutGrit (*plugin), wav) ? 0 : 1;
            }
        }
        TearDownTestSuite();
        return status;
    }

protected:
    static void SetUpTestSuite()
    {
        // The plug-in unpacks its factory presets into the user's documents.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("quorvex-host-home-" + juce::Uuid().toString());
        home.createDirectory();
#if ! JUCE_WINDOWS // Windows' documents folder belongs to the test prefix
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
#endif
        runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        formats = std::make_unique<juce::AudioPluginFormatManager>();
        formats->addDefaultFormats();
    }

    static void TearDownTestSuite()
    {
        formats.reset();
        runtime.reset();
        home.deleteRecursively();
    }

    // The built plug-in, picked by its bundle path (VST3) or its URI (LV2):
    // the LV2 search lists every plug-in installed on the machine.
    juce::PluginDescription describe() { return describe (GetParam()); }

    static juce::PluginDescription describe (const juce::String& formatName)
    {
        juce::AudioPluginFormat* format = nullptr;
        for (auto* f : formats->getFormats())
            if (f->getName() == formatName)
                format = f;
        if (format == nullptr)
        {
            ADD_FAILURE() << "no " << formatName << " hosting in this build";
            return {};
        }

        juce::String identifier;
        if (formatName == "VST3")
        {
            // Found as a DAW finds it, by a search of the folder the bundle is
            // in (on Windows the plug-in is the DLL inside the bundle).
            const juce::File bundle (QUORVEX_VST3_BUNDLE);
            for (const auto& path : format->searchPathsForPlugins (
                     juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false))
                if (juce::File (path) == bundle || juce::File (path).isAChildOf (bundle))
                    identifier = path;
            if (identifier.isEmpty())
            {
                ADD_FAILURE() << "the search finds no VST3 in " << bundle.getFullPathName();
                return {};
            }
        }
#ifdef QUORVEX_LV2_URI
        else
        {
            const auto uris = format->searchPathsForPlugins (
                juce::FileSearchPath (juce::File (QUORVEX_LV2_FOLDER).getFullPathName()), true, false);
            if (! uris.contains (QUORVEX_LV2_URI))
            {
                ADD_FAILURE() << QUORVEX_LV2_URI
                              << " is not among the LV2 plug-ins found: " << uris.joinIntoString (", ");
                return {};
            }
            identifier = QUORVEX_LV2_URI;
        }
#endif

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, identifier);
        if (found.size() != 1)
        {
            ADD_FAILURE() << formatName << ": " << found.size() << " plug-ins in " << identifier;
            return {};
        }
        return *found[0];
    }

    static std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description)
    {
        if (description.fileOrIdentifier.isEmpty())
            return nullptr;
        juce::String error;
        auto instance = formats->createPluginInstance (description, kRate, kBlock, error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance != nullptr)
        {
            instance->enableAllBuses();
            instance->setRateAndBufferSizeDetails (kRate, kBlock);
            instance->prepareToPlay (kRate, kBlock);
        }
        return instance;
    }

    // Renders `seconds` of stereo output with the test's notes, and the
    // messages of `extra` (timed in samples) when given.
    static juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, double seconds,
                                          const juce::MidiMessageSequence* extra = nullptr)
    {
        TestPlayHead head;
        plugin.setPlayHead (&head);
        const int total = static_cast<int> (seconds * kRate);
        juce::AudioBuffer<float> out (2, total);
        juce::AudioBuffer<float> block (2, kBlock);
        for (int pos = 0; pos < total; pos += kBlock)
        {
            const int n = std::min (kBlock, total - pos);
            block.setSize (2, n, false, false, true);
            block.clear();
            auto midi = notesFor (pos, n);
            if (extra != nullptr)
                for (const auto* e : *extra)
                    if (const auto at = static_cast<juce::int64> (e->message.getTimeStamp()); at >= pos && at < pos + n)
                        midi.addEvent (e->message, static_cast<int> (at - pos));
            plugin.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, pos, block, ch, 0, n);
            head.advance (n);
        }
        plugin.setPlayHead (nullptr);
        return out;
    }

    static bool writeWav (const juce::AudioBuffer<float>& audio, const juce::File& file)
    {
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            stream.get(), kRate, static_cast<unsigned int> (audio.getNumChannels()), 32, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    static juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::FileInputStream (file), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels),
                                        static_cast<int> (reader->lengthInSamples));
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    // Two seconds of the test's notes with the grit set to 0 through the host.
    static juce::AudioBuffer<float> playWithoutGrit (juce::AudioPluginInstance& plugin,
                                                     const juce::MidiMessageSequence* extra = nullptr)
    {
        auto* grit = parameterNamed (plugin, "Grit (noise floor)");
        if (grit == nullptr)
        {
            ADD_FAILURE() << "no grit parameter";
            return {};
        }
        grit->setValueNotifyingHost (0.0f);
        return play (plugin, 2.0, extra);
    }

    // The largest difference from the renderer given the same notes, tempo
    // and blocks, plus `options` (loaded before the grit is set to 0).
    static float differenceFromRenderer (const juce::AudioBuffer<float>& hosted, const juce::StringArray& options)
    {
        const auto wav = home.getChildFile ("reference.wav");
        juce::StringArray args { "-o", wav.getFullPathName(), "--seconds", "2", "--block", "512", "--bpm", "120" };
        args.addArray (options);
        args.addArray ({ "--set", "grit=0", "--note", "60:110:0.5:1", "--note", "64:110:2.5:0.41666666666666667" });
        if (runRenderer (args).isEmpty())
        {
            ADD_FAILURE() << "the renderer failed: " << args.joinIntoString (" ");
            return 1.0f;
        }

        const auto reference = readWav (wav);
        if (reference.getNumSamples() != hosted.getNumSamples() || reference.getNumChannels() != 2
            || hosted.getNumChannels() != 2)
        {
            ADD_FAILURE() << "the renderer's output does not match the hosted render's length";
            return 1.0f;
        }

        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hosted.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (hosted.getSample (ch, i) - reference.getSample (ch, i)));
        return worst;
    }

    static inline juce::File home;
    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;
    static inline std::unique_ptr<juce::AudioPluginFormatManager> formats;
};
} // namespace

TEST_P (HostedPlugin, DescribesItselfLikeTheProcessor)
{
    const auto d = describe();
    EXPECT_EQ (d.name, "Quorvex Tonalith");
    if (juce::String (GetParam()) == "VST3") // the LV2 host reads no version
        EXPECT_EQ (d.version, "1.4.0");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);

    const auto plugin = load (d);
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    // The VST3 has the 128 programs; the LV2 lists the bundle's presets, the
    // 42 factory presets.
    EXPECT_EQ (plugin->getNumPrograms(), juce::String (GetParam()) == "VST3" ? 128 : 42);

    // Hosts add parameters of their own (bypass, program, MIDI controllers):
    // each of ours must be there exactly once.
    const auto names = parameterNames();
    ASSERT_EQ (names.size(), 55);
    for (const auto& name : names)
    {
        int count = 0;
        for (auto* p : plugin->getParameters())
            count += p->getName (100) == name ? 1 : 0;
        EXPECT_EQ (count, 1) << name;
    }

    juce::AudioProcessor::BusesLayout mono, stereo;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (stereo));
    if (juce::String (GetParam()) == "VST3")
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (mono));
}

TEST_P (HostedPlugin, PlaysTheSequencerAndMatchesTheRendererSampleForSample)
{
    auto plugin = load (describe());
    ASSERT_NE (plugin, nullptr);
    const auto hosted = playWithoutGrit (*plugin);
    EXPECT_GT (hosted.getMagnitude (0, 0, hosted.getNumSamples()), 0.05f) << "the default preset's sequence plays";
    EXPECT_EQ (differenceFromRenderer (hosted, {}), 0.0f);
}

TEST_P (HostedPlugin, StateRestoresIntoASecondInstanceAndProgramsSwitch)
{
    const auto d = describe();
    auto first = load (d);
    auto second = load (d);
    ASSERT_TRUE (first != nullptr && second != nullptr);
    auto* cutoff = parameterNamed (*first, "Cutoff");
    auto* restoredCutoff = parameterNamed (*second, "Cutoff");
    auto* poly = parameterNamed (*first, "Polyphonic Mode");
    auto* model = parameterNamed (*first, "Model");
    ASSERT_TRUE (cutoff != nullptr && restoredCutoff != nullptr && poly != nullptr && model != nullptr);

    cutoff->setValueNotifyingHost (0.8f);
    play (*first, 0.05);
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    play (*second, 0.05);
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, saved);

    EXPECT_NEAR (restoredCutoff->getValue(), 0.8f, 1e-6f);

    // "202 - Classic Juno Chords" is a poly preset; a program request
    // reaches the VST3 with the next block and loads on the message thread.
    if (juce::String (GetParam()) == "VST3")
        EXPECT_EQ (first->getProgramName (29), "303 - Subtle Acc");
    const int juno = programNamed (*first, "202 - Classic Juno Chords");
    ASSERT_GE (juno, 0);
    first->setCurrentProgram (juno);
    play (*first, 0.05);
    pumpMessages (300);
    play (*first, 0.05);
    EXPECT_EQ (poly->getValue(), 1.0f);
    EXPECT_EQ (model->getCurrentValueAsText(), "MC-202");
}

TEST_P (HostedPlugin, PlaysKeysAloneLikeTheRenderer)
{
    auto plugin = load (describe());
    ASSERT_NE (plugin, nullptr);
    auto* sequencer = parameterNamed (*plugin, "Sequencer On");
    ASSERT_NE (sequencer, nullptr);
    sequencer->setValueNotifyingHost (0.0f);
    const auto hosted = playWithoutGrit (*plugin);
    EXPECT_GT (hosted.getMagnitude (0, 0, hosted.getNumSamples()), 0.05f) << "the keys sound";
    EXPECT_EQ (differenceFromRenderer (hosted, { "--set", "seq_on=0" }), 0.0f);
}

// The plug-in's editor in a host's window: only where there is a display
// (the Windows tests run under Xvfb).
TEST_P (HostedPlugin, OpensItsEditorInAHostWindow)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    auto plugin = load (describe());
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        juce::DocumentWindow window ("Quorvex Tonalith (hosted)", juce::Colours::black, 0);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        pumpMessages (1000);
        EXPECT_TRUE (editor->isShowing());
        EXPECT_EQ (editor->getWidth(), 800);
        EXPECT_EQ (editor->getHeight(), 540);
        window.clearContentComponent();
    }
    editor.reset();
    pumpMessages (100);
}

// The state a host stores for the plug-in, restored by a new instance in
// another process, plays what the renderer plays with the same settings.
TEST_P (HostedPlugin, AStateStoredByOneProcessPlaysTheSameInAnother)
{
    auto plugin = load (describe());
    ASSERT_NE (plugin, nullptr);
    // Values whose raw forms are exact: "TB-303", cutoff 2.5, resonance 7.5.
    const std::pair<const char*, float> settings[] = { { "Model", 1.0f }, { "Cutoff", 0.25f }, { "Resonance", 0.75f } };
    for (const auto& [name, value] : settings)
    {
        auto* p = parameterNamed (*plugin, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (value);
    }
    play (*plugin, 0.05);
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto stateFile = home.getChildFile ("stored.state");
    const auto restoredWav = home.getChildFile ("restored.wav");
    ASSERT_TRUE (stateFile.replaceWithData (saved.getData(), saved.getSize()));
    plugin.reset();

    juce::ChildProcess other;
    ASSERT_TRUE (other.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(), "--restore-and-play",
        GetParam(), stateFile.getFullPathName(), restoredWav.getFullPathName() }));
    const auto output = other.readAllProcessOutput();
    ASSERT_EQ (other.getExitCode(), 0u) << output;

    const auto restored = readWav (restoredWav);
    EXPECT_GT (restored.getMagnitude (0, 0, restored.getNumSamples()), 0.05f);
    EXPECT_EQ (
        differenceFromRenderer (restored, { "--set", "model=TB-303", "--set", "vcf_freq=2.5", "--set", "vcf_res=7.5" }),
        0.0f);
}

// A program picked by its number plays what the renderer's program of that
// number plays (the VST3's list; the LV2 lists the bundle's presets).
// MIDI settings the player made (a learned controller, a bend range) come
// back with the state, and play as the renderer plays them from that state.
TEST_P (HostedPlugin, LearnedControllersAndBendRangeSurviveTheStateAndPlay)
{
    const auto d = describe();
    auto first = load (d);
    auto second = load (d);
    ASSERT_TRUE (first != nullptr && second != nullptr);

    juce::MemoryBlock plain;
    first->getStateInformation (plain);
    const auto edited = withPluginDocument (plain, [] (juce::XmlElement& xml) {
        xml.setAttribute ("bend_range", 12);
        auto* learned = xml.createNewChildElement ("MIDI_LEARN")->createNewChildElement ("CC");
        learned->setAttribute ("param", "vcf_freq");
        learned->setAttribute ("cc", 20);
    });
    ASSERT_FALSE (edited.isEmpty());

    first->setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    juce::String text;
    withPluginDocument (saved, [&text] (juce::XmlElement& xml) { text = xml.toString(); });
    EXPECT_TRUE (text.contains ("bend_range=\"12\"")) << text;
    EXPECT_TRUE (text.contains ("<CC param=\"vcf_freq\" cc=\"20\"/>")) << text;
    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    // The learned controller closes the cutoff, a bend sends the notes an
    // octave up. Both at a block's start: the framework's VST3 hosting turns
    // controllers and bends into parameter changes, which a plug-in takes at
    // the start of the block they come in.
    juce::MidiMessageSequence moves;
    moves.addEvent (juce::MidiMessage::controllerEvent (1, 20, 10), 25600.0);
    moves.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 51200.0);
    const auto hosted = playWithoutGrit (*second, &moves);

    const auto midiFile = home.getChildFile ("moves.mid");
    const auto stateFile = home.getChildFile ("learned.state");
    juce::MidiMessageSequence ticks;
    ticks.addEvent (juce::MidiMessage::controllerEvent (1, 20, 10), 1024.0); // 960 ticks a quarter, 24000 samples
    ticks.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 2048.0);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (ticks);
    {
        midiFile.deleteFile();
        juce::FileOutputStream out (midiFile);
        ASSERT_TRUE (out.openedOk() && file.writeTo (out));
    }
    const auto pluginState = pluginBytes (saved);
    ASSERT_TRUE (stateFile.replaceWithData (pluginState.getData(), pluginState.getSize()));
    EXPECT_EQ (differenceFromRenderer (
                   hosted, { "--state", stateFile.getFullPathName(), "--midi", midiFile.getFullPathName() }),
               0.0f);
    EXPECT_GT (differenceFromRenderer (hosted, {}), 0.01f) << "the controller and the bend change the sound";

    // The host hears of the controller's move as an edit of the cutoff.
    pumpMessages (300);
    play (*second, 0.05);
    pumpMessages (100);
    auto* cutoff = parameterNamed (*second, "Cutoff");
    ASSERT_NE (cutoff, nullptr);
    EXPECT_NEAR (cutoff->getValue(), 10.0f / 127.0f, 1e-6f);
}

TEST_P (HostedPlugin, AFactoryProgramChosenByIndexPlaysLikeTheRenderer)
{
    if (juce::String (GetParam()) != "VST3")
        GTEST_SKIP() << "LV2 hosts list the bundle's presets, not program numbers";
    auto plugin = load (describe());
    ASSERT_NE (plugin, nullptr);
    const int grit = programNamed (*plugin, "BB - Grit");
    ASSERT_GE (grit, 0);
    plugin->setCurrentProgram (grit);
    pumpMessages (300);
    const auto hosted = playWithoutGrit (*plugin);
    EXPECT_EQ (differenceFromRenderer (hosted, { "--program", juce::String (grit) }), 0.0f);
}

// User presets that sort before the factory ones must not shift what a
// preset chosen from the host's list loads: the plug-in ends up in exactly
// the state the renderer reaches by loading the same preset file.
// User presets that sort before the factory ones must not shift what a
// preset chosen from the host's list loads: the plug-in then plays exactly
// what the renderer plays after loading the same preset file.
TEST_P (HostedPlugin, AFactoryPresetFromTheHostListLoadsThatPresetBesideUserPresets)
{
    const juce::File factory (QUORVEX_FACTORY_PRESETS);
    const auto root =
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quorvex Presets");
    const juce::File userPresets[] = { root.getChildFile ("AAA/Aaa First.quorvexpreset"),
                                       root.getChildFile ("000 Loose.quorvexpreset") };
    for (const auto& user : userPresets)
    {
        ASSERT_TRUE (user.getParentDirectory().createDirectory());
        ASSERT_TRUE (factory.getChildFile ("Sequences/303 - Subtle Acc.quorvexpreset").copyFileTo (user));
    }

    auto plugin = load (describe());
    ASSERT_NE (plugin, nullptr);
    const int classy = programNamed (*plugin, "303 - Classy");
    ASSERT_GE (classy, 0);
    plugin->setCurrentProgram (classy);
    pumpMessages (300);
    const auto hosted = playWithoutGrit (*plugin);
    EXPECT_EQ (
        differenceFromRenderer (
            hosted, { "--preset", factory.getChildFile ("Monosynth/303 - Classy.quorvexpreset").getFullPathName() }),
        0.0f);

    for (const auto& user : userPresets)
        user.deleteFile();
}

#ifdef QUORVEX_LV2_URI
INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param); });
#else // Windows: no LV2
INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3"),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param); });
#endif

int main (int argc, char** argv)
{
    if (argc == 5 && juce::String (argv[1]) == "--restore-and-play")
        return HostedPlugin::restoreAndPlay (argv[2], juce::File (argv[3]), juce::File (argv[4]));
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
