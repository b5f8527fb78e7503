// The standalone application: the framework's standalone window around the
// processor, plus a JACK MIDI input while the audio runs through JACK.

#include "JackMidiInput.h"

// The framework's standalone window expects the plug-in client's headers
// first, as its own default application includes them.
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#if JUCE_LINUX
 #include "JackMidiInput.h"
#endif

namespace quorvex
{
namespace
{
#if JUCE_LINUX
// Opens the JACK MIDI input while the chosen audio system is JACK and closes
// it when the user picks another one.
class JackMidiFollower : private juce::ChangeListener
{
public:
    explicit JackMidiFollower (juce::StandalonePluginHolder& h) : holder (h)
    {
        holder.deviceManager.addChangeListener (this);
        follow();
    }

    ~JackMidiFollower() override { holder.deviceManager.removeChangeListener (this); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { follow(); }

    void follow()
    {
        const bool onJack = holder.deviceManager.getCurrentDeviceTypeObject() != nullptr
            && holder.deviceManager.getCurrentDeviceTypeObject()->getTypeName() == "JACK"
            && holder.deviceManager.getCurrentAudioDevice() != nullptr;
        if (onJack && midi == nullptr)
            midi = JackMidiInput::open (juce::String (JucePlugin_Name) + " MIDI", holder.player);
        else if (! onJack)
            midi.reset();
    }

    juce::StandalonePluginHolder& holder;
    std::unique_ptr<JackMidiInput> midi;
};
#endif

// The framework's default standalone application, with the JACK MIDI input.
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        // Elsewhere the framework's own place: the user's application data
        // folder on Windows, Application Support on macOS.
#if JUCE_LINUX
        options.folderName = "~/.config";
#endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);
#if JUCE_LINUX
        jackMidi = std::make_unique<JackMidiFollower> (*window->pluginHolder);
#endif
        window->setVisible (true);
    }

    void shutdown() override
    {
        // Also when the quit comes from an interrupt (Ctrl+C in a terminal),
        // not only from the close button.
        if (window != nullptr)
            window->pluginHolder->savePluginState();
#if JUCE_LINUX
        jackMidi = nullptr;
#endif
        window = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
#if JUCE_LINUX
    std::unique_ptr<JackMidiFollower> jackMidi;
#endif
};
} // namespace
} // namespace quorvex

JUCE_CREATE_APPLICATION_DEFINE (quorvex::StandaloneApp)
