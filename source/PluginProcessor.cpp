#include "PluginProcessor.h"

#include "VoiceEngine.h"
#include "dsp/OutputStage.h"
#include "editor/QuorvexEditor.h"
#include "presets/PresetLibrary.h"

namespace
{
constexpr int kProgramPollHz = 30;
// How often the timer looks whether the preset folder changed.
constexpr int kPresetFolderCheckTicks = kProgramPollHz;
} // namespace

QuorvexProcessor::QuorvexProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createLayout())
{
    for (size_t i = 0; i < paramValues.size(); ++i)
    {
        paramValues[i] = parameters.getRawParameterValue (quorvex::kSnapshotFields[i].id);
        paramObjects[i] = parameters.getParameter (quorvex::kSnapshotFields[i].id);
        jassert (paramValues[i] != nullptr && paramObjects[i] != nullptr);
        // After the parameter tree's own listener, which updates its value.
        paramObjects[i]->addListener (this);
    }
    const auto live = [this] (const char* id) { return paramValues[static_cast<size_t> (quorvex::paramIndex (id))]; };
    engine = std::make_unique<quorvex::VoiceEngine> (
        shared.voiceNote, shared.stepRecords,
        quorvex::LateReads { live ("porta"), live ("mix_acc"), live ("seq_length") });

    banks.generate (0.0f);
    patterns.publish (banks);

    if (const auto installed = quorvex::installFactoryPresets (quorvex::presetRootFolder()); installed.failed())
        shared.presetProblem = installed.getErrorMessage();
    programs.refreshIfChanged();
    if (const auto preset = quorvex::loadDefaultFactoryPreset())
        setFullState (*preset);

    shared.keyboardState.addListener (this);
    startTimerHz (kProgramPollHz);
}

QuorvexProcessor::~QuorvexProcessor()
{
    for (auto* parameter : paramObjects)
        parameter->removeListener (this);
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

juce::AudioProcessorEditor* QuorvexProcessor::createEditor() { return new QuorvexEditor (*this); }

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
    return index < programs.size() ? programs.nameAt (index) : juce::String ("-");
}
void QuorvexProcessor::changeProgramName (int, const juce::String&) {}

void QuorvexProcessor::handleAsyncUpdate()
{
    const int program = shared.pendingProgram.exchange (-1);
    if (program < 0)
        return;

    programs.refreshIfChanged();
    shared.currentProgram.store (program);
    if (program >= programs.size())
        return;

    const auto file = programs.fileAt (program);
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

void QuorvexProcessor::serviceMessageThread()
{
    servicePendingProgram();
    takeLearnedBinding();
    publishControllerChanges();
}

// The audio thread must not post messages (that locks the message queue), so
// a MIDI program change only stores its number, and a controller only sets
// its parameter's value; this poll picks them up.
void QuorvexProcessor::timerCallback()
{
    serviceMessageThread();
    if (++ticksSincePresetCheck >= kPresetFolderCheckTicks)
    {
        ticksSincePresetCheck = 0;
        programs.refreshIfChanged();
    }
}

//==============================================================================
// MIDI controllers

// A parameter a controller moved is told to the host as an edit of its own,
// so the host shows it and can record it as automation; the audio thread
// uses the value it left in controllerValues until the parameter tree has it.
void QuorvexProcessor::publishControllerChanges()
{
    if (! shared.controllerValuesWaiting.exchange (false))
        return;
    for (size_t i = 0; i < paramObjects.size(); ++i)
    {
        float value = shared.controllerValues[i].load();
        if (std::isnan (value))
            continue;
        auto* p = paramObjects[i];
        p->beginChangeGesture();
        p->sendValueChangedMessageToListeners (p->getValue());
        p->endChangeGesture();
        // A newer value the audio thread left meanwhile (it set the flag
        // again) waits for the next poll.
        shared.controllerValues[i].compare_exchange_strong (value, quorvex::SharedState::kNoControllerValue);
    }
}

void QuorvexProcessor::learnController (int param)
{
    if (param < 0 || param >= quorvex::kNumParameters)
        return;
    takeLearnedBinding(); // the one learned before, first
    shared.learnTarget.store (param);
}

void QuorvexProcessor::takeLearnedBinding()
{
    if (const int learned = shared.learnedBinding.exchange (-1); learned >= 0)
    {
        shared.controllerMap.learn (learned >> 8, learned & 0x7f);
        shared.publishControllerTable();
        shared.lastLearnedController = learned & 0x7f;
        ++shared.learnCount;
    }
}

void QuorvexProcessor::forgetController (int param)
{
    shared.controllerMap.forget (param);
    shared.publishControllerTable();
}

void QuorvexProcessor::resetControllerMap()
{
    shared.learnTarget.store (-1);
    shared.controllerMap.reset();
    shared.publishControllerTable();
}

void QuorvexProcessor::setBendRange (int semitones)
{
    if (quorvex::isBendRange (semitones))
        shared.bendRange.store (semitones);
}

// Audio thread. The parameter's own value is set (an atomic store, no
// listener is called: that would lock); what the parameter tree will read
// from it is kept for the snapshot until the message thread has passed it on.
void QuorvexProcessor::setFromController (int param, int value)
{
    auto* p = paramObjects[static_cast<size_t> (param)];
    // Snapped to the parameter's steps: a switch is off or on, a choice one of its labels.
    p->setValue (p->convertTo0to1 (p->convertFrom0to1 (quorvex::controllerFraction (value))));
    shared.controllerValues[static_cast<size_t> (param)].store (p->convertFrom0to1 (p->getValue()));
    controllerValuesSet |= uint64_t { 1 } << param;
    shared.controllerValuesWaiting.store (true);
}

bool QuorvexProcessor::applyControlEvent (const quorvex::ControlEv& e)
{
    switch (e.number)
    {
        case quorvex::ControlEv::kPitchBend: engine->setPitchBend (e.value); return false;
        case quorvex::kAllSoundOff:
            engine->allSoundOff();
            effects.reset();
            return false;
        case quorvex::kResetAllControllers: engine->resetControllers(); return false;
        case quorvex::kAllNotesOff: engine->allNotesOff(); return false;
        default: break;
    }
    if (! quorvex::isBindableController (e.number))
        return false;

    int param = shared.controllerTable[static_cast<size_t> (e.number)].load (std::memory_order_relaxed);
    if (shared.learnTarget.load (std::memory_order_relaxed) >= 0)
    {
        if (const int learning = shared.learnTarget.exchange (-1); learning >= 0)
        {
            // Bound at once here; the message thread records it in the map.
            for (auto& entry : shared.controllerTable)
                if (entry.load (std::memory_order_relaxed) == learning)
                    entry.store (-1);
            shared.controllerTable[static_cast<size_t> (e.number)].store (static_cast<int8_t> (learning));
            shared.learnedBinding.store (learning * 256 + e.number);
            param = learning;
        }
    }
    if (param < 0 || param >= quorvex::kNumParameters)
        return false;
    setFromController (param, e.value);
    return true;
}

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
    // Parameters are read again only after one moved (or while a
    // controller's value waits to reach the parameter tree): most blocks
    // find them all where they were.
    if (controllerValuesSet != 0
        || (shared.parametersMoved.load (std::memory_order_relaxed) && shared.parametersMoved.exchange (false)))
        takeControls();
    patterns.applyPending (banks);
    runGenerateCheck();
    const bool sequencerOn = controls.values.seq_on > 0.5f;

    events.clear();
    controlEvents.clear();
    editorKeys.drain ([this] (quorvex::EditorKeyQueue::Key key) {
        const bool on = key.velocity > 0;
        events.add ({ 0, on ? quorvex::Ev::noteOn : quorvex::Ev::noteOff, key.note, on ? key.velocity : 0 });
    });

    readHostClock (numSamples);
    const bool sequencerRunning = sequencerOn && clock.playing;

    collectMidiEvents (midi, numSamples);
    engine->setUpSequencer (controls.values, clock, sequencerRunning, events, numSamples);
    events.sortByPosition();
    engine->setBendRange (shared.bendRange.load (std::memory_order_relaxed));
    engine->startBlock (controls, clock.bpm, sequencerRunning);

    // The block in segments between controller and bend messages: each takes
    // effect on its sample, and a parameter it moved from there on.
    int from = 0;
    for (int c = 0;;)
    {
        const int to = c < controlEvents.size() ? controlEvents[c].pos : numSamples;
        if (to > from)
        {
            renderSegment (buffer, from, to);
            from = to;
        }
        if (c == controlEvents.size())
            break;
        bool moved = false;
        for (; c < controlEvents.size() && controlEvents[c].pos <= to; ++c)
            moved = applyControlEvent (controlEvents[c]) || moved;
        if (moved)
        {
            takeControls();
            engine->takeControls (controls, clock.bpm);
        }
    }
    // No sample to place them on (a block of none), but a key released
    // here must not hang.
    engine->handleEvents (events, banks);
    controlEvents.forEachLate ([this] (const quorvex::ControlEv& e) { applyControlEvent (e); });
}

void QuorvexProcessor::renderSegment (juce::AudioBuffer<float>& buffer, int from, int to)
{
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    engine->render (events, banks, left, right, from, to);
    const bool silent =
        effects.process (left + from, right != nullptr ? right + from : nullptr, to - from, controls.values, clock.bpm);
    // The final stage gives silence for silence.
    if (! silent)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            quorvex::applyFinalStage (buffer.getWritePointer (ch) + from, to - from);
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
        if (meta.numBytes < 2)
            continue;

        // Raw bytes: building a MidiMessage could allocate for long sysex.
        const auto* data = meta.data;
        const int status = data[0] & 0xf0;
        const int pos = juce::jlimit (0, lastSample, meta.samplePosition);
        const int first = data[1] & 0x7f;
        const int second = meta.numBytes >= 3 ? data[2] & 0x7f : -1;

        // Controllers and bends have a list of their own; keys and program
        // changes stop at the block's event limit.
        if (status == 0xb0 && second >= 0)
            controlEvents.add ({ pos, first, second });
        else if (status == 0xe0 && second >= 0)
            controlEvents.add ({ pos, quorvex::ControlEv::kPitchBend, second * 128 + first });
        else if (events.full())
            continue;
        else if ((status == 0x90 || status == 0x80) && second >= 0)
        {
            if (status == 0x90 && second > 0)
                events.add ({ pos, quorvex::Ev::noteOn, first, second });
            else
                events.add ({ pos, quorvex::Ev::noteOff, first, 0 });
        }
        else if (status == 0xc0)
        {
            shared.pendingProgram.exchange (first);
        }
    }
}

void QuorvexProcessor::parameterValueChanged (int, float)
{
    shared.parametersMoved.store (true, std::memory_order_release);
}

void QuorvexProcessor::takeControls() noexcept
{
    const auto raw = takeSnapshot();
    // Most blocks find every value where it was.
    if (quorvex::sameBytes (raw, rawControls))
        return;
    rawControls = raw;
    controls = quorvex::applySectionSwitches (raw);
}

quorvex::ParamSnapshot QuorvexProcessor::takeSnapshot() noexcept
{
    // The snapshot's fields are the parameters in host order: one copy
    // instead of a member pointer per value.
    std::array<float, quorvex::kNumParameters> values;
#pragma GCC unroll 64
    for (size_t i = 0; i < paramValues.size(); ++i)
        values[i] = paramValues[i]->load (std::memory_order_relaxed);
    quorvex::ParamSnapshot snapshot;
    static_assert (sizeof (snapshot) == sizeof (values) && std::is_trivially_copyable_v<quorvex::ParamSnapshot>);
    std::memcpy (static_cast<void*> (&snapshot), values.data(), sizeof (snapshot));
    // Values controllers set that the parameter tree does not have yet.
    for (size_t i = 0; controllerValuesSet != 0 && i < paramValues.size(); ++i)
    {
        const auto bit = uint64_t { 1 } << i;
        if ((controllerValuesSet & bit) == 0)
            continue;
        const float value = shared.controllerValues[i].load (std::memory_order_relaxed);
        if (std::isnan (value))
            controllerValuesSet &= ~bit; // passed on
        else
            snapshot.*(quorvex::kSnapshotFields[i].member) = value;
    }
    return snapshot;
}

float QuorvexProcessor::getControlValue (int param) const noexcept
{
    const auto i = static_cast<size_t> (param);
    // A value a controller set wins until the parameter tree has it.
    const float fromController = shared.controllerValues[i].load (std::memory_order_relaxed);
    return std::isnan (fromController) ? paramValues[i]->load (std::memory_order_relaxed) : fromController;
}

double QuorvexProcessor::getPitchBendRatio() const noexcept { return engine->pitchBendRatio(); }

quorvex::VoiceView QuorvexProcessor::getVoice (int index) const noexcept { return engine->voice (index); }

//==============================================================================

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new QuorvexProcessor(); }
