#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_dsp/juce_dsp.h>

#include "BlockEvents.h"
#include "EditorKeyQueue.h"
#include "EffectsChain.h"
#include "HostClock.h"
#include "SharedState.h"
#include "params/ParamSnapshot.h"
#include "dsp/SectionSwitches.h"
#include "midi/ControlEvents.h"
#include "presets/PresetCatalogue.h"
#include "presets/PresetLibrary.h"
#include "sequencer/PatternExchange.h"
#include "sequencer/PatternExport.h"
#include "sequencer/SeqBanks.h"

#include <array>
#include <atomic>
#include <memory>

namespace quorvex
{
class VoiceEngine;
struct VoiceView;
} // namespace quorvex

// The synthesizer as the framework sees it: parameters, MIDI into events, the
// host clock, programs and state, and the block driver that runs the voice
// engine and the effects in turn.
//
// Threads (the members other threads share are in SharedState, with who
// writes and reads each):
// - RT, the audio thread: prepareToPlay, processBlock and everything they
//   call. Nothing there allocates, locks or touches files.
// - MT, the message thread: construction, state and program calls,
//   handleAsyncUpdate, the timer, the editor.
class QuorvexProcessor : public juce::AudioProcessor,
                         public juce::AsyncUpdater,
                         private juce::MidiKeyboardState::Listener,
                         private juce::AudioProcessorParameter::Listener,
                         private juce::Timer
{
public:
    QuorvexProcessor();
    ~QuorvexProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void handleAsyncUpdate() override;

    // Message thread: carries out what the audio thread left for it: a
    // program request from a MIDI program change, a binding just learned,
    // and the parameters MIDI controllers moved, which the host is told of
    // here. The processor's own timer calls this; a host without a message
    // loop (the command-line renderer) calls it between blocks.
    void serviceMessageThread();

    // MIDI controllers and bend, message thread. param is a host index.
    // The next bindable controller that arrives drives param.
    void learnController (int param);
    void forgetController (int param);
    void resetControllerMap();
    // One of kBendRanges; anything else is ignored.
    void setBendRange (int semitones);

    // The state document (the host state and the preset format). Message
    // thread, or whichever thread the host saves and restores state on.
    std::unique_ptr<juce::XmlElement> getFullState();
    void setFullState (const juce::XmlElement& xml);
    // Restores a state document from a host's stored bytes (as read by
    // readStateBlob): the document, and the program it started from.
    void setHostState (juce::XmlElement& xml);
    // The state document inside the bytes a host stores, or nothing (whyNot
    // then says why) when they hold none.
    static std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, int sizeInBytes, juce::String& whyNot);

    juce::AudioProcessorValueTreeState parameters;
    quorvex::SharedState shared;
    const quorvex::PresetCatalogue& programList() const noexcept { return programs; }

    // MT: the editor's writes.
    void setUiScale (int percent) noexcept { shared.uiScale.store (juce::jlimit (50, 200, percent)); }
    void requestGenerate() noexcept { shared.generateRequest.exchange (true); }

    // Seeds the grit noise and the pattern generator so that renders and
    // generated patterns repeat exactly. Call before processing starts.
    void seedRandomness (juce::int64 seed);

    // Message thread: the current pattern as a MIDI track (960 ticks per
    // quarter note), and written as a Standard MIDI File. The write reports
    // whether it succeeded.
    juce::MidiMessageSequence buildPatternExport() const;
    bool exportPatternMidi (const juce::File& file) const;
    quorvex::PublishedSteps readStepRecords() const;

    // Message thread: replaces the pattern store with a 2064-byte image (any
    // other size is ignored); the audio thread takes it over at its next
    // block. The image read back includes such a pending replacement.
    void replacePatterns (const void* data, size_t size);
    quorvex::SeqBanks::Image readPatterns() const;

    // RT: a voice as the audio thread left it, for tests that look inside.
    quorvex::VoiceView getVoice (int index) const noexcept;
    // RT: the pitch bend's frequency factor now.
    double getPitchBendRatio() const noexcept;
    // The raw value the audio thread reads for a parameter (a host index):
    // a value a MIDI controller set that the parameter tree does not have
    // yet, else the tree's.
    float getControlValue (int param) const noexcept;

private:
    // Block stages, in the order processBlock runs them.
    void readHostClock (int numSamples);
    void collectMidiEvents (const juce::MidiBuffer& midi, int numSamples);
    quorvex::ParamSnapshot takeSnapshot() noexcept;
    // controls from the parameters' values now.
    void takeControls() noexcept;
    void runGenerateCheck();
    void regeneratePatterns();
    // Voices, effects and the final stage over samples [from, to).
    void renderSegment (juce::AudioBuffer<float>& buffer, int from, int to);
    // A controller or bend message at the point reached; true when it moved
    // a parameter.
    bool applyControlEvent (const quorvex::ControlEv& e);
    void setFromController (int param, int value);
    void servicePendingProgram();
    void publishControllerChanges();
    void takeLearnedBinding();
    // After a restore: every parameter holds its value's own normalised form.
    void settleRawValues();

    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void timerCallback() override;
    // Any thread: a parameter's value changed (after the parameter tree's
    // own copy of it did).
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    // Parameter atomics in host order, looked up once at construction.
    std::array<std::atomic<float>*, quorvex::kNumParameters> paramValues {};
    std::array<juce::RangedAudioParameter*, quorvex::kNumParameters> paramObjects {};
    // RT only: the parameters whose value in shared.controllerValues this
    // thread set and has not yet seen passed on, one bit each.
    uint64_t controllerValuesSet = 0;
    static_assert (quorvex::kNumParameters <= 64);

    // MT: the host's program list, read again only when the folder changed.
    quorvex::PresetCatalogue programs { quorvex::presetRootFolder() };
    int ticksSincePresetCheck = 0;

    quorvex::EditorKeyQueue editorKeys;
    std::unique_ptr<quorvex::VoiceEngine> engine;
    quorvex::EffectsChain effects;
    quorvex::SeqBanks banks;           // the audio thread's own pattern store
    quorvex::PatternExchange patterns; // its hand-over to and from other threads
    double sampleRate = 48000.0;
    float prevGenerate = 0.0f;

    // Per-block values shared by the stages of one processBlock call.
    quorvex::BlockEvents events;
    quorvex::ControlEvents controlEvents;
    quorvex::ParamSnapshot rawControls; // the values controls are made from
    quorvex::EffectiveControls controls = quorvex::applySectionSwitches (rawControls);
    quorvex::TransportFollower transport; // keeps a playing host's position steady
    quorvex::HostClock clock;             // this block's transport; its tempo is the one every stage uses

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvexProcessor)
};
