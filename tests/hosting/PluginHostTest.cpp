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

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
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
protected:
    static void SetUpTestSuite()
    {
        // The plug-in unpacks its factory presets into the user's documents.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("quorvex-host-home-" + juce::Uuid().toString());
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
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
    juce::PluginDescription describe()
    {
        const juce::String formatName = GetParam();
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
            identifier = juce::File (QUORVEX_VST3_BUNDLE).getFullPathName();
        }
        else
        {
            const auto uris = format->searchPathsForPlugins (
                juce::FileSearchPath (juce::File (QUORVEX_LV2_FOLDER).getFullPathName()), true, false);
            if (! uris.contains (QUORVEX_LV2_URI))
            {
                ADD_FAILURE() << QUORVEX_LV2_URI << " is not among the LV2 plug-ins found: " << uris.joinIntoString (", ");
                return {};
            }
            identifier = QUORVEX_LV2_URI;
        }

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, identifier);
        if (found.size() != 1)
        {
            ADD_FAILURE() << formatName << ": " << found.size() << " plug-ins in " << identifier;
            return {};
        }
        return *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description)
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

    // Renders `seconds` of stereo output with the test's notes.
    static juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, double seconds)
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
            plugin.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, pos, block, ch, 0, n);
            head.advance (n);
        }
        plugin.setPlayHead (nullptr);
        return out;
    }

    // Two seconds of the test's notes with the grit set to 0 through the host.
    static juce::AudioBuffer<float> playWithoutGrit (juce::AudioPluginInstance& plugin)
    {
        auto* grit = parameterNamed (plugin, "Grit (noise floor)");
        if (grit == nullptr)
        {
            ADD_FAILURE() << "no grit parameter";
            return {};
        }
        grit->setValueNotifyingHost (0.0f);
        return play (plugin, 2.0);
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

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (wav), true));
        if (reader == nullptr || reader->lengthInSamples != hosted.getNumSamples() || hosted.getNumChannels() != 2)
        {
            ADD_FAILURE() << "the renderer's output does not match the hosted render's length";
            return 1.0f;
        }
        juce::AudioBuffer<float> reference (2, static_cast<int> (reader->lengthInSamples));
        reader->read (&reference, 0, reference.getNumSamples(), 0, true, true);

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

// User presets that sort before the factory ones must not shift what a
// preset chosen from the host's list loads: the plug-in ends up in exactly
// the state the renderer reaches by loading the same preset file.
// User presets that sort before the factory ones must not shift what a
// preset chosen from the host's list loads: the plug-in then plays exactly
// what the renderer plays after loading the same preset file.
TEST_P (HostedPlugin, AFactoryPresetFromTheHostListLoadsThatPresetBesideUserPresets)
{
    const juce::File factory (QUORVEX_FACTORY_PRESETS);
    const auto root = home.getChildFile ("Documents/Quorvex Presets");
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
    EXPECT_EQ (differenceFromRenderer (hosted, { "--preset", factory.getChildFile ("Monosynth/303 - Classy.quorvexpreset").getFullPathName() }),
               0.0f);

    for (const auto& user : userPresets)
        user.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param); });

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
