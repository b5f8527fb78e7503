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

    juce::PluginDescription describe()
    {
        const juce::String formatName = GetParam();
        juce::AudioPluginFormat* format = nullptr;
        for (auto* f : formats->getFormats())
            if (f->getName() == formatName)
                format = f;
        EXPECT_NE (format, nullptr);
        if (format == nullptr)
            return {};

        juce::StringArray identifiers;
        if (formatName == "VST3")
            identifiers.add (juce::File (QUORVEX_VST3_BUNDLE).getFullPathName());
        else
            identifiers = format->searchPathsForPlugins (
                juce::FileSearchPath (juce::File (QUORVEX_LV2_FOLDER).getFullPathName()), true, false);

        juce::OwnedArray<juce::PluginDescription> found;
        for (const auto& id : identifiers)
            format->findAllTypesForFile (found, id);
        EXPECT_EQ (found.size(), 1) << formatName << " in " << identifiers.joinIntoString (", ");

        return found.isEmpty() ? juce::PluginDescription() : *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description)
    {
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
    EXPECT_EQ (plugin->getNumPrograms(), 128);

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
    auto* grit = parameterNamed (*plugin, "Grit (noise floor)");
    ASSERT_NE (grit, nullptr);
    grit->setValueNotifyingHost (0.0f);
    const auto hosted = play (*plugin, 2.0);
    EXPECT_GT (hosted.getMagnitude (0, 0, hosted.getNumSamples()), 0.05f) << "the default preset's sequence plays";

    // The same input through the command-line renderer, in this process's home.
    const auto wav = home.getChildFile ("reference.wav");
    ASSERT_TRUE (runRenderer ({ "-o", wav.getFullPathName(), "--seconds", "2", "--block", "512", "--bpm", "120", "--set",
                                "grit=0", "--note", "60:110:0.5:1", "--note", "64:110:2.5:0.41666666666666667" })
                     .isNotEmpty());

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (wav), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> reference (2, static_cast<int> (reader->lengthInSamples));
    reader->read (&reference, 0, reference.getNumSamples(), 0, true, true);
    ASSERT_EQ (reference.getNumSamples(), hosted.getNumSamples());

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < hosted.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (hosted.getSample (ch, i) - reference.getSample (ch, i)));
    EXPECT_EQ (worst, 0.0f);
}

TEST_P (HostedPlugin, StateRestoresIntoASecondInstanceAndProgramsSwitch)
{
    const auto d = describe();
    auto first = load (d);
    auto second = load (d);
    ASSERT_TRUE (first != nullptr && second != nullptr);

    parameterNamed (*first, "Cutoff")->setValueNotifyingHost (0.8f);
    play (*first, 0.05);
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    play (*second, 0.05);
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, saved);

    EXPECT_NEAR (parameterNamed (*second, "Cutoff")->getValue(), 0.8f, 1e-6f);

    // Program 8 of the factory set is the poly "202 - Classic Juno Chords";
    // a program request reaches the plug-in with the next block and loads on
    // the message thread.
    EXPECT_EQ (first->getNumPrograms(), 128);
    if (juce::String (GetParam()) == "VST3") // LV2 lists the presets its bundle describes
        EXPECT_EQ (first->getProgramName (29), "303 - Subtle Acc");
    int juno = -1;
    for (int i = 0; i < first->getNumPrograms() && juno < 0; ++i)
        juno = first->getProgramName (i) == "202 - Classic Juno Chords" ? i : -1;
    ASSERT_GE (juno, 0);
    first->setCurrentProgram (juno);
    play (*first, 0.05);
    pumpMessages (300);
    play (*first, 0.05);
    EXPECT_EQ (parameterNamed (*first, "Polyphonic Mode")->getValue(), 1.0f);
    EXPECT_EQ (parameterNamed (*first, "Model")->getCurrentValueAsText(), "MC-202");
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param); });

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
