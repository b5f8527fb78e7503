// Test entry point for binaries that construct the processor: the framework's
// message manager must live for the whole run.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
void setEnvironment (const char* name, const juce::String& value)
{
#if JUCE_WINDOWS
    _putenv_s (name, value.toRawUTF8());
#else
    setenv (name, value.toRawUTF8(), 1);
#endif
}

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { runtime.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;
};
} // namespace

int main (int argc, char** argv)
{
    // The processor unpacks factory presets into the user's documents folder:
    // give the tests a home of their own (on Windows the documents folder
    // belongs to the test prefix, which the test runner empties)...
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("quorvex-test-home-" + juce::Uuid().toString());
    home.createDirectory();
    setEnvironment ("HOME", home.getFullPathName());
    // ...and a temporary folder of their own, so that parallel runs never
    // share the editor's MIDI drag folder.
    const auto tmp = home.getChildFile ("tmp");
    tmp.createDirectory();
#if JUCE_WINDOWS
    setEnvironment ("TMP", tmp.getFullPathName());
    setEnvironment ("TEMP", tmp.getFullPathName());
#else
    setEnvironment ("TMPDIR", tmp.getFullPathName());
#endif

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const auto result = RUN_ALL_TESTS();
    home.deleteRecursively();
    return result;
}
