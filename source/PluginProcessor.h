#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_dsp/juce_dsp.h>

#include "BlockEvents.h"
#include "EffectsChain.h"
#include "EditorKeyQueue.h"
#include "HostClock.h"
#include "dsp/ParamSnapshot.h"
#include "dsp/SectionSwitches.h"
#include "dsp/Voice.h"
#include "sequencer/PatternExchange.h"
#include "sequencer/PatternExport.h"
#include "sequencer/SeqBanks.h"
#include "sequencer/StepRecord.h"
#include "sequencer/StepResolution.h"

#include <array>
#include <atomic>

// The synthesizer: parameters, six voices, effects and the block driver.
//
// Threads:
// - audio thread: prepareToPlay, processBlock and everything they call
//   (noteOn, releaseVoice, the voices). Nothing there allocates, locks or
//   touches files.
// - message thread: construction, state and program calls, handleAsyncUpdate,
//   the editor. It talks to the audio thread only through the parameter
//   atomics, the editor key queue and the published atomics below.
class QuorvexProcessor : public juce::AudioProcessor,
                         public juce::AsyncUpdater,
                         private juce::MidiKeyboardState::Listener,
                         private juce::Timer
{
public:
    static constexpr int kNumVoices = 6;
    using Voice = quorvex::Voice;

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

    // Message thread: carries out a program request that a MIDI program change
    // left for it. The processor's own timer calls this; a host without a
    // message loop (the command-line renderer) calls it between blocks.
    void servicePendingProgram();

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

    // Editor zoom in percent, 50..200; part of the state document.
    std::atomic<int32_t> uiScale { 100 };
    void setUiScale (int percent) noexcept { uiScale.store (juce::jlimit (50, 200, percent)); }

    // Shared with the editor's on-screen keyboard.
    juce::MidiKeyboardState keyboardState;

    // Note each voice plays, or -1: written by the audio thread, read by the editor.
    std::array<std::atomic<int32_t>, kNumVoices> voiceNote;

    // What each sequencer step last played (audio thread writes, export reads).
    std::array<quorvex::StepRecord, 16> stepRecords;

    std::atomic<bool> generateRequest { false };
    // MT: asks the audio thread for a new pattern set at its next block.
    void requestGenerate() noexcept { generateRequest.exchange (true); }

    // Programs: the host's and MIDI's requests load presets by list index.
    std::atomic<int32_t> pendingProgram { -1 };
    std::atomic<int32_t> currentProgram { 0 };
    std::atomic<int32_t> programChangeCount { 0 }; // the editor compares it with its own copy
    juce::String programName;                      // message thread only

    // The last thing that went wrong with the preset folder or a program's
    // file, for the user to see; empty when nothing did. Message thread.
    juce::String presetProblem;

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

    // Audio-thread view of the voices, for tests and the editor's key lights.
    const quorvex::Voice& getVoice (int index) const noexcept { return voices[static_cast<size_t> (index)]; }

private:
    // Block stages, in the order processBlock runs them.
    void readHostClock (int numSamples);
    void collectMidiEvents (const juce::MidiBuffer& midi, int numSamples);
    void updateSequencerRunState (bool running);
    quorvex::ParamSnapshot takeSnapshot() const noexcept;
    void releaseVoicesForMonoMode();
    void clearFinishedVoiceNotes();
    void setUpVoices();
    void setUpMixDown();
    void renderSamples (juce::AudioBuffer<float>& buffer, bool sequencerRunning);
    void handleEvent (const quorvex::Ev& e, bool sequencerRunning);
    void runGenerateCheck();
    void regeneratePatterns();
    void setUpSequencerBlock (int numSamples, bool running);
    void handleSequencerStep (int step);
    int currentSeqLength() const noexcept;

    void noteOn (int voiceIndex, int note, bool slide, bool accent);
    void releaseVoice (int voiceIndex);
    int chooseVoiceForPolyNote (int note) const noexcept;

    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void timerCallback() override;

    // Parameter atomics in host order, looked up once at construction.
    std::array<std::atomic<float>*, quorvex::kNumParameters> paramValues {};
    float currentValue (int index) const noexcept { return paramValues[static_cast<size_t> (index)]->load (std::memory_order_relaxed); }

    quorvex::EditorKeyQueue editorKeys;

    std::array<quorvex::Voice, kNumVoices> voices;
    int64_t noteCounter = 0;
    double polyNorm = 1.0;
    quorvex::SeqBanks banks;           // the audio thread's own pattern store
    quorvex::PatternExchange patterns; // its hand-over to and from other threads
    juce::Random noise;
    double sampleRate = 48000.0;
    double lfoPhase = 0.0;
    double cutoffSmoothed = 0.0;
    int32_t gateCountdown = -1;
    quorvex::EffectsChain effects;
    int32_t lastStep = -1;
    bool wasRunning = false;
    bool hostPlaying = false;
    float prevGenerate = 0.0f;
    int32_t lastHeldNote = -1;

    // Per-block values shared by the stages of one processBlock call.
    quorvex::BlockEvents events;
    quorvex::EffectiveControls controls;
    quorvex::TransportFollower transport; // keeps a playing host's position steady
    quorvex::HostClock clock;             // this block's transport; its tempo is the one every stage uses
    quorvex::VoiceBlockSettings voiceSettings;
    quorvex::MixDownSettings mixSettings;
    quorvex::StepControls stepControls;
    int sequencerLength = 16;
    double gateFraction = 0.8;
    int32_t gateLength = 4800; // samples a gated step sounds

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvexProcessor)
};
