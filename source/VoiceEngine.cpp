/*
 * Runs the six voices within one audio block. prepare resets them for a sample rate. Each block
 * then calls setUpSequencer to add the sequencer's step events, and startBlock to release stale
 * voices and take the block's controls. render or handleEvents then carries out the events in
 * order. The nextEvent cursor is shared by every path that handles events, so no event runs twice.
 * Each voice's note is published to voiceNote, with -1 meaning silent, for other threads to read.
 */
#include "VoiceEngine.h"

#include "dsp/CalibrationTables.h"

namespace quorvex
{
// Binary jump-ahead: on each pass, (a, c) hold 2^k single steps, and each set bit of draws folds
// them into (jumpA, jumpC). For draws = 3, bit 0 adds one step and bit 1 adds two. A negative
// count is treated as 0.
void skipRandomDraws (juce::Random& random, juce::int64 draws) noexcept
{
    constexpr juce::uint64 mask = 0xffffffffffffULL;
    juce::uint64 a = 0x5deece66dULL, c = 11; // one step
    juce::uint64 jumpA = 1, jumpC = 0;       // the steps taken so far
    for (auto n = static_cast<juce::uint64> (juce::jmax<juce::int64> (0, draws)); n != 0; n >>= 1)
    {
        if ((n & 1) != 0)
        {
            jumpA = (jumpA * a) & mask;
            jumpC = (jumpC * a + c) & mask;
        }
        // Composing the step (a, c) with itself gives a*a and a*c + c. c is updated first because
        // it needs the old a.
        c = (c * a + c) & mask;
        a = (a * a) & mask;
    }
    // All arithmetic stays within 48 bits through the mask, matching the generator's state width.
    random.setSeed (static_cast<juce::int64> ((jumpA * static_cast<juce::uint64> (random.getSeed()) + jumpC) & mask));
}

VoiceEngine::VoiceEngine (VoiceNotes& notes, std::array<StepRecord, 16>& stepRecords, LateReads lateReads) noexcept
    : voiceNote (notes), late (lateReads), playback (stepRecords)
{
    // -1 marks a voice with no published note.
    for (auto& n : voiceNote)
        n.store (-1);
}

void VoiceEngine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // A new rate invalidates the cached settings, so the next takeControls derives them again.
    derivedFrom.valid = false;
    for (int v = 0; v < kNumVoices; ++v)
    {
        voices.prepare (v);
        filters.clear (v);
    }
    bend.prepare (newSampleRate);
    playback.restart();
}

void VoiceEngine::setUpSequencer (const ParamSnapshot& p, const HostClock& clock, bool running, BlockEvents& events,
                                  int numSamples) noexcept
{
    playback.setUpBlock (p, sampleRate, clock.bpm);
    if (running)
        playback.scheduleBlock (clock.ppq, numSamples, BlockEvents::kCapacity - events.size(),
                                [&events] (int32_t pos, int32_t step) {
                                    events.add ({ pos, Ev::sequencerStep, step, 0 });
                                });
}

void VoiceEngine::startBlock (const EffectiveControls& controls, double bpm, bool running) noexcept
{
    sequencerRunning = running;
    nextEvent = 0;
    poly = controls.values.poly > 0.5f;

    if (playback.stopped (running))
        for (int v = 0; v < kNumVoices; ++v)
            if (voices.isHeld (v))
                releaseVoice (v);

    // Mono plays only voice 0, so any other held voice is let go.
    if (! poly)
        for (int v = 1; v < kNumVoices; ++v)
            if (voices.isHeld (v))
                releaseVoice (v);

    for (int v = 0; v < kNumVoices; ++v)
    {
        auto& published = voiceNote[static_cast<size_t> (v)];
        // The note is unpublished only once the voice is neither held nor audible. The relaxed
        // load skips the exchange for voices already at -1.
        if (published.load (std::memory_order_relaxed) >= 0 && ! voices.isHeld (v) && voices.envelopeIdle (v))
            published.exchange (-1);
    }

    // A glide or filter state that ran away is reset; only a voice that was
    // rendered since the last look can have moved either (a note start sets
    // the glide to the note itself).
    for (int v = 0; v < voicesRendered; ++v)
    {
        voices.setUpForBlock (v);
        filters.sanitize (v);
    }
    voicesRendered = 0;

    voicesToRender = 0;
    // This ends as the highest sounding index plus one. If voices 0 and 3 sound, it is 4.
    for (int v = 0; v < kNumVoices; ++v)
        if (voices.sounds (v))
            voicesToRender = v + 1;
    takeControls (controls, bpm);
}

void VoiceEngine::takeControls (const EffectiveControls& controls, double bpm) noexcept
{
    poly = controls.values.poly > 0.5f;
    slideTime = voiceModel (controls.values.modelIndex()).slideTime;
    // Deriving the settings costs as much as rendering a dozen samples, and
    // hosts play blocks as short as 16: they are derived again only when a
    // control, the tempo or the rate moved.
    if (! derivedFrom.sameAs (controls, bpm, sampleRate))
    {
        voiceSettings = makeVoiceBlockSettings (controls, sampleRate, bpm);
        mixSettings = makeMixDownSettings (controls.values);
        derivedFrom = { controls, bpm, sampleRate, true };
    }
    modulation.startBlock (voiceSettings.cutoff);
}

void VoiceEngine::setPitchBend (int value14) noexcept
{
    bendValue = value14;
    bend.target = bendFraction (value14) * bendRange;
}

void VoiceEngine::setBendRange (int semitones) noexcept
{
    // An invalid range falls back to the default. A changed range re-applies the last wheel value,
    // so the bend target scales with it.
    const int range = isBendRange (semitones) ? semitones : kDefaultBendRange;
    if (range == bendRange)
        return;
    bendRange = range;
    setPitchBend (bendValue);
}

void VoiceEngine::allNotesOff() noexcept
{
    // While the sequencer runs, voice 0 belongs to the pattern, so only the keys are released.
    if (! sequencerRunning)
        for (int v = 0; v < kNumVoices; ++v)
            if (voices.isHeld (v))
                releaseVoice (v);
    playback.releaseKeys();
}

void VoiceEngine::allSoundOff() noexcept
{
    playback.releaseKeys();
    playback.closeGate();
    for (int v = 0; v < kNumVoices; ++v)
    {
        if (voices.isHeld (v))
            releaseVoice (v); // a running pattern's note too
        voices.silence (v);
        filters.clearAll (v);
    }
    voicesToRender = 0;
}

void VoiceEngine::handleEvents (const BlockEvents& events, const SeqBanks& banks) noexcept
{
    // nextEvent is the same cursor that render uses, so events it already carried out are skipped.
    while (nextEvent < events.size())
        handleEvent (events[nextEvent++], banks);
}

void VoiceEngine::handleEvent (const Ev& e, const SeqBanks& banks) noexcept
{
    switch (e.kind)
    {
        case Ev::noteOn:
            playback.keyDown (e.value);
            // With the sequencer running, a key reaches only playback's key tracking and starts no
            // voice.
            if (sequencerRunning)
                return;
            // A velocity above 100 plays the note accented.
            noteOn (poly ? chooseVoiceForPolyNote (e.value) : 0, e.value, false, e.vel > 100);
            return;

        case Ev::noteOff:
            if (! sequencerRunning)
            {
                if (poly)
                {
                    for (int v = 0; v < kNumVoices; ++v)
                        if (voice (v).active() && voice (v).note() == e.value)
                            releaseVoice (v);
                }
                else if (e.value == playback.heldKey())
                {
                    releaseVoice (0);
                }
            }
            playback.keyUp (e.value);
            return;

        case Ev::sequencerStep: handleSequencerStep (e.value, banks); return;

        default: return;
    }
}

void VoiceEngine::handleSequencerStep (int step, const SeqBanks& banks) noexcept
{
    // The length is read at the step itself, so a change applies from this step on.
    const int lengthNow = readSeqLength (late.seqLength->load (std::memory_order_relaxed));
    const auto action = playback.playStep (banks, step, lengthNow);
    if (action.plays)
        noteOn (0, action.note, action.slide, action.accent);
    else if (voices.isHeld (0))
        releaseVoice (0);
}

// A voice already on this note is retriggered. Otherwise the first free voice is used, or else the
// one with the smallest age() value.
int VoiceEngine::chooseVoiceForPolyNote (int note) const noexcept
{
    for (int v = 0; v < kNumVoices; ++v)
    {
        if (voice (v).active() && voice (v).note() == note)
            return v;
    }
    for (int v = 0; v < kNumVoices; ++v)
        if (voice (v).isFree())
            return v;

    int oldest = 0;
    for (int v = 1; v < kNumVoices; ++v)
        if (voice (v).age() < voice (oldest).age())
            oldest = v;
    return oldest;
}

void VoiceEngine::noteOn (int voiceIndex, int note, bool slide, bool accent) noexcept
{
    NoteStartControls start;
    start.porta = late.porta->load (std::memory_order_relaxed);
    start.accentAmount = late.accentAmount->load (std::memory_order_relaxed);
    start.slideTime = slideTime;
    start.sampleRate = sampleRate;

    // noteCounter rises with every note, giving each start a distinct number.
    voices.start (voiceIndex, note, ++noteCounter, slide, accent, start);
    // This raises the render bound so the new voice is included in the rest of the block.
    voicesToRender = std::max (voicesToRender, voiceIndex + 1);
    voiceNote[static_cast<size_t> (voiceIndex)].exchange (note);
}

void VoiceEngine::releaseVoice (int voiceIndex) noexcept
{
    voices.release (voiceIndex);
    voiceNote[static_cast<size_t> (voiceIndex)].exchange (-1);
}
} // namespace quorvex
