#include "PluginProcessor.h"

#include "editor/QuorvexEditor.h"

#include "dsp/CalibrationTables.h"
#include "presets/PresetLibrary.h"
#include "dsp/NotePitch.h"

#include <cmath>

namespace
{
constexpr int kProgramPollHz = 30;
} // namespace

QuorvexProcessor::QuorvexProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createLayout())
{
    for (auto& n : voiceNote)
        n.store (-1);

    for (size_t i = 0; i < paramValues.size(); ++i)
    {
        paramValues[i] = parameters.getRawParameterValue (quorvex::kSnapshotFields[i].id);
        jassert (paramValues[i] != nullptr);
    }

    banks.generate (0.0f);
    patterns.publish (banks);

    if (const auto installed = quorvex::installFactoryPresets (quorvex::presetRootFolder()); installed.failed())
        presetProblem = installed.getErrorMessage();
    if (const auto preset = quorvex::loadDefaultFactoryPreset())
        setFullState (*preset);

    keyboardState.addListener (this);
    startTimerHz (kProgramPollHz);
}

QuorvexProcessor::~QuorvexProcessor()
{
    stopTimer();
    keyboardState.removeListener (this);
    cancelPendingUpdate();
}

const juce::String QuorvexProcessor::getName() const { return "Quorvex Tonalith"; }

void QuorvexProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    effects.prepare (newSampleRate, maximumBlockSize);

    for (auto& v : voices)
        v.prepare();
    lastStep = -1;
    transport.reset();
}

void QuorvexProcessor::releaseResources() {}

void QuorvexProcessor::seedRandomness (juce::int64 seed)
{
    noise.setSeed (seed);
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
int QuorvexProcessor::getCurrentProgram() { return currentProgram.load(); }

void QuorvexProcessor::setCurrentProgram (int index)
{
    if (index == currentProgram.load())
        return;
    pendingProgram.exchange (index);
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
    const int program = pendingProgram.exchange (-1);
    if (program < 0)
        return;

    const auto list = quorvex::quorvexPresetList (quorvex::presetRootFolder());
    currentProgram.store (program);
    if (program >= list.size())
        return;

    const auto& file = list.getReference (program);
    juce::String whyNot;
    if (const auto xml = quorvex::readPresetFile (file, whyNot))
        setFullState (*xml);
    else
        presetProblem = "program " + juce::String (program) + ": " + whyNot;
    programName = quorvex::presetNameOf (file);
    ++programChangeCount;
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

void QuorvexProcessor::servicePendingProgram()
{
    if (pendingProgram.load() >= 0)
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

    // Every parameter is read here, at the block's start; only the note start
    // (portamento, accent amount) and a step's tie (pattern length) read
    // theirs again when they happen.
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
    const bool sequencerRunning = sequencerOn && hostPlaying;

    collectMidiEvents (midi, numSamples);
    setUpSequencerBlock (numSamples, sequencerRunning);
    updateSequencerRunState (sequencerRunning);
    events.sortByPosition();

    releaseVoicesForMonoMode();
    clearFinishedVoiceNotes();
    setUpVoices();
    setUpMixDown();

    if (numSamples == 0)
    {
        // No sample to place them on, but a key released here must not hang.
        for (int i = 0; i < events.size(); ++i)
            handleEvent (events[i], sequencerRunning);
        return;
    }

    renderSamples (buffer, sequencerRunning);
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
    hostPlaying = clock.playing;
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
            pendingProgram.exchange (note);
        }
    }
}

void QuorvexProcessor::updateSequencerRunState (bool running)
{
    if (! running && wasRunning)
    {
        for (int v = 0; v < kNumVoices; ++v)
            if (voices[static_cast<size_t> (v)].active)
                releaseVoice (v);
        lastStep = -1;
        gateCountdown = -1;
    }
    wasRunning = running;
}

quorvex::ParamSnapshot QuorvexProcessor::takeSnapshot() const noexcept
{
    quorvex::ParamSnapshot snapshot;
    for (size_t i = 0; i < paramValues.size(); ++i)
        snapshot.*(quorvex::kSnapshotFields[i].member) = paramValues[i]->load (std::memory_order_relaxed);
    return snapshot;
}

void QuorvexProcessor::releaseVoicesForMonoMode()
{
    if (controls.values.poly > 0.5f)
        return;
    for (int v = 1; v < kNumVoices; ++v)
        if (voices[static_cast<size_t> (v)].active)
            releaseVoice (v);
}

void QuorvexProcessor::clearFinishedVoiceNotes()
{
    for (size_t v = 0; v < voices.size(); ++v)
        if (! voices[v].active && voices[v].ampEnv.isIdle() && voiceNote[v].load (std::memory_order_relaxed) >= 0)
            voiceNote[v].exchange (-1);
}

// The voices' settings for this block, and the shared cutoff smoothing's
// starting point.
void QuorvexProcessor::setUpVoices()
{
    voiceSettings = quorvex::makeVoiceBlockSettings (controls, sampleRate, clock.bpm);
    for (auto& v : voices)
        v.setUpForBlock (voiceSettings);
    if (cutoffSmoothed <= 0.0)
        cutoffSmoothed = voiceSettings.cutoff.baseCutoff; // the first block does not sweep
}

void QuorvexProcessor::setUpMixDown() { mixSettings = quorvex::makeMixDownSettings (controls.values); }

void QuorvexProcessor::renderSamples (juce::AudioBuffer<float>& buffer, bool sequencerRunning)
{
    const int numSamples = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    int nextEvent = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        while (nextEvent < events.size() && events[nextEvent].pos <= i)
            handleEvent (events[nextEvent++], sequencerRunning);

        if (gateCountdown > 0 && --gateCountdown == 0)
            releaseVoice (0);

        const double lfo = quorvex::advanceLfo (lfoPhase, voiceSettings.lfo);
        cutoffSmoothed += (voiceSettings.cutoff.baseCutoff - cutoffSmoothed) * 0.0005;

        float voiceSum = 0.0f;
        double envSum = 0.0;
        for (auto& v : voices)
        {
            if (! v.isSounding())
                continue;
            double envLevel = 0.0;
            voiceSum += v.renderSample (voiceSettings, lfo, cutoffSmoothed, envLevel);
            envSum += envLevel;
        }

        // The noise generator advances every sample, grit or not.
        const float y = quorvex::mixDown (polyNorm, voiceSum, envSum, noise.nextFloat(), mixSettings);
        left[i] = y;
        if (right != nullptr)
            right[i] = y;
    }
}

void QuorvexProcessor::handleEvent (const quorvex::Ev& e, bool sequencerRunning)
{
    const bool poly = controls.values.poly > 0.5f;
    switch (e.kind)
    {
        case quorvex::Ev::noteOn:
            lastHeldNote = e.value;
            if (sequencerRunning)
                return;
            noteOn (poly ? chooseVoiceForPolyNote (e.value) : 0, e.value, false, e.vel > 100);
            return;

        case quorvex::Ev::noteOff:
            if (! sequencerRunning)
            {
                if (poly)
                {
                    for (int v = 0; v < kNumVoices; ++v)
                        if (voices[static_cast<size_t> (v)].active && voices[static_cast<size_t> (v)].note == e.value)
                            releaseVoice (v);
                }
                else if (e.value == lastHeldNote)
                {
                    releaseVoice (0);
                }
            }
            if (e.value == lastHeldNote)
                lastHeldNote = -1;
            return;

        case quorvex::Ev::sequencerStep:
            handleSequencerStep (e.value);
            return;

        default:
            return;
    }
}

int QuorvexProcessor::chooseVoiceForPolyNote (int note) const noexcept
{
    for (int v = 0; v < kNumVoices; ++v)
    {
        const auto& voice = voices[static_cast<size_t> (v)];
        if (voice.active && voice.note == note)
            return v;
    }
    for (int v = 0; v < kNumVoices; ++v)
        if (voices[static_cast<size_t> (v)].isFree())
            return v;

    int oldest = 0;
    for (int v = 1; v < kNumVoices; ++v)
        if (voices[static_cast<size_t> (v)].age < voices[static_cast<size_t> (oldest)].age)
            oldest = v;
    return oldest;
}

void QuorvexProcessor::noteOn (int voiceIndex, int note, bool slide, bool accent)
{
    auto& v = voices[static_cast<size_t> (voiceIndex)];
    v.note = note;
    v.targetFreq = quorvex::notePitchHz (note);
    v.age = ++noteCounter;

    // Portamento and the accent amount are read when the note starts, not
    // from the block's snapshot: a change takes effect from the next note on.
    static constexpr int portaIndex = quorvex::paramIndex ("porta");
    static constexpr int accentIndex = quorvex::paramIndex ("mix_acc");
    const float porta = currentValue (portaIndex);
    if (v.active && (slide || porta > 0.05f))
    {
        const double t = slide ? quorvexdata::slideTimeS[controls.values.modelIndex()]
                               : quorvex::portamentoTime (porta);
        v.glideCoef = quorvex::glideCoefficient (t, sampleRate);
    }
    else
    {
        v.glideFreq = v.targetFreq;
        v.glideCoef = 1.0;
    }

    v.accentTarget = accent ? currentValue (accentIndex) / 10.0f : 0.0f;

    if (! slide || ! v.active)
    {
        v.ampEnv.trigger();
        v.modEnv.trigger();
        v.timeSinceOn = 0.0;
    }
    v.active = true;
    voiceNote[static_cast<size_t> (voiceIndex)].exchange (note);
}

void QuorvexProcessor::releaseVoice (int voiceIndex)
{
    auto& v = voices[static_cast<size_t> (voiceIndex)];
    v.active = false;
    voiceNote[static_cast<size_t> (voiceIndex)].exchange (-1);
    v.ampEnv.release();
    v.modEnv.release();
}

//==============================================================================

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new QuorvexProcessor(); }
