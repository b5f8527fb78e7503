#include "PluginProcessor.h"

#include "VoiceEngine.h"
#include "dsp/OutputStage.h"
#include "editor/QuorvexEditor.h"
#include "presets/PresetLibrary.h"

namespace
{
constexpr int kProgramPollHz = 30;
} // namespace

QuorvexProcessor::QuorvexProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createLayout())
{
    for (size_t i = 0; i < paramValues.size(); ++i)
    {
        paramValues[i] = parameters.getRawParameterValue (quorvex::kSnapshotFields[i].id);
        jassert (paramValues[i] != nullptr);
    }
    const auto live = [this] (const char* id) { return paramValues[static_cast<size_t> (quorvex::paramIndex (id))]; };
    engine = std::make_unique<quorvex::VoiceEngine> (shared.voiceNote, shared.stepRecords,
                                                     quorvex::LateReads { live ("porta"), live ("mix_acc"),
                                                                          live ("seq_length") });

    banks.generate (0.0f);
    patterns.publish (banks);

    if (const auto installed = quorvex::installFactoryPresets (quorvex::presetRootFolder()); installed.failed())
        shared.presetProblem = installed.getErrorMessage();
    if (const auto preset = quorvex::loadDefaultFactoryPreset())
        setFullState (*preset);

    shared.keyboardState.addListener (this);
    startTimerHz (kProgramPollHz);
}

QuorvexProcessor::~QuorvexProcessor()
{
    stopTimer();
    shared.keyboardState.removeListener (this);
    cancelPendingUpdate();
}

const juce::String QuorvexProcessor::getName() const { return "Quorvex Tonalith"; }

void QuorvexProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    effects.prepare (newSampleRate, maximumBlockSize);
    engine->prepare (newSampleRate);
    transport.reset();
}

void QuorvexProcessor::releaseResources() {}

void QuorvexProcessor::seedRandomness (juce::int64 seed)
{
    engine->seedNoise (seed);
    banks.rng.seed (static_cast<std::mt19937::result_type> (seed));
}

double QuorvexProcessor::getTailLengthSeconds() const { return 0.5; }
bool QuorvexProcessor::acceptsMidi() const { return true; }
bool QuorvexProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* QuorvexProcessor::createEditor()
{
    return new QuorvexEditor (*this);
}

bool QuorvexProcessor::hasEditor() const { return true; }

bool QuorvexProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

//==============================================================================
// Programs

int QuorvexProcessor::getNumPrograms() { return 128; }
int QuorvexProcessor::getCurrentProgram() { return shared.currentProgram.load(); }

void QuorvexProcessor::setCurrentProgram (int index)
{
    if (index == shared.currentProgram.load())
        return;
    shared.pendingProgram.exchange (index);
    // Some plug-in wrappers call this from the audio thread, where posting a
    // message would lock; the processor's timer picks the request up there.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

const juce::String QuorvexProcessor::getProgramName (int index)
{
    if (index < 0)
        return {};
    const auto list = quorvex::quorvexPresetList (quorvex::presetRootFolder());
    return index < list.size() ? quorvex::presetNameOf (list[index]) : juce::String ("-");
}
void QuorvexProcessor::changeProgramName (int, const juce::String&) {}

void QuorvexProcessor::handleAsyncUpdate()
{
    const int program = shared.pendingProgram.exchange (-1);
    if (program < 0)
        return;

    const auto list = quorvex::quorvexPresetList (quorvex::presetRootFolder());
    shared.currentProgram.store (program);
    if (program >= list.size())
        return;

    const auto& file = list.getReference (program);
    juce::String whyNot;
    if (const auto xml = quorvex::readPresetFile (file, whyNot))
        setFullState (*xml);
    else
        shared.presetProblem = "program " + juce::String (program) + ": " + whyNot;
    shared.programName = quorvex::presetNameOf (file);
    ++shared.programChangeCount;
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

void QuorvexProcessor::servicePendingProgram()
{
    if (shared.pendingProgram.load() >= 0)
        handleAsyncUpdate();
}

// The audio thread must not post messages (that locks the message queue), so
// a MIDI program change only stores its number; this poll picks it up.
void QuorvexProcessor::timerCallback() { servicePendingProgram(); }

//==============================================================================
// Editor keyboard: key presses arrive here on the message thread and reach the
// audio thread through the lock-free queue.

void QuorvexProcessor::handleNoteOn (juce::MidiKeyboardState*, int, int midiNoteNumber, float velocity)
{
    const int vel = juce::jlimit (1, 127, juce::roundToInt (velocity * 127.0f));
    editorKeys.push ({ midiNoteNumber, vel });
}

void QuorvexProcessor::handleNoteOff (juce::MidiKeyboardState*, int, int midiNoteNumber, float)
{
    editorKeys.push ({ midiNoteNumber, 0 });
}

//==============================================================================
// The block driver

void QuorvexProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    buffer.clear();

    // Every parameter is read here, at the block's start; only the reads
    // named in LateReads happen again, when a note or a step starts.
    controls = quorvex::applySectionSwitches (takeSnapshot());
    patterns.applyPending (banks);
    runGenerateCheck();
    const bool sequencerOn = controls.values.seq_on > 0.5f;

    events.clear();
    editorKeys.drain ([this] (quorvex::EditorKeyQueue::Key key) {
        const bool on = key.velocity > 0;
        events.add ({ 0, on ? quorvex::Ev::noteOn : quorvex::Ev::noteOff, key.note, on ? key.velocity : 0 });
    });

    readHostClock (numSamples);
    const bool sequencerRunning = sequencerOn && clock.playing;

    collectMidiEvents (midi, numSamples);
    engine->setUpSequencer (controls.values, clock, sequencerRunning, events, numSamples);
    events.sortByPosition();
    engine->startBlock (controls, clock.bpm, sequencerRunning);

    if (numSamples == 0)
    {
        // No sample to place them on, but a key released here must not hang.
        engine->handleEvents (events, banks);
        return;
    }

    engine->render (events, banks, buffer.getWritePointer (0),
                    buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr, numSamples);
    effects.process (buffer, controls.values, clock.bpm);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        quorvex::applyFinalStage (buffer.getWritePointer (ch), numSamples);
}

void QuorvexProcessor::readHostClock (int numSamples)
{
    const auto position = quorvex::readPlayHead (getPlayHead());
    // The framework's LV2 wrapper has a position only for blocks in which the
    // host sent one; elsewhere no position means no transport.
    if (! position && wrapperType == wrapperType_LV2)
        clock = transport.carryOn (numSamples, sampleRate);
    else
        clock = transport.next (position.value_or (quorvex::HostPosition {}), numSamples, sampleRate);
}

void QuorvexProcessor::collectMidiEvents (const juce::MidiBuffer& midi, int numSamples)
{
    const int lastSample = juce::jmax (0, numSamples - 1);
    for (const auto meta : midi)
    {
        if (events.full())
            break;
        if (meta.numBytes < 2)
            continue;

        // Raw bytes: building a MidiMessage could allocate for long sysex.
        const auto* data = meta.data;
        const int status = data[0] & 0xf0;
        const int pos = juce::jlimit (0, lastSample, meta.samplePosition);
        const int note = data[1] & 0x7f;

        if ((status == 0x90 || status == 0x80) && meta.numBytes >= 3)
        {
            const int velocity = data[2] & 0x7f;
            if (status == 0x90 && velocity > 0)
                events.add ({ pos, quorvex::Ev::noteOn, note, velocity });
            else
                events.add ({ pos, quorvex::Ev::noteOff, note, 0 });
        }
        else if (status == 0xc0)
        {
            shared.pendingProgram.exchange (note);
        }
    }
}

quorvex::ParamSnapshot QuorvexProcessor::takeSnapshot() const noexcept
{
    quorvex::ParamSnapshot snapshot;
    for (size_t i = 0; i < paramValues.size(); ++i)
        snapshot.*(quorvex::kSnapshotFields[i].member) = paramValues[i]->load (std::memory_order_relaxed);
    return snapshot;
}

const quorvex::Voice& QuorvexProcessor::getVoice (int index) const noexcept { return engine->voice (index); }

//==============================================================================

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new QuorvexProcessor(); }
