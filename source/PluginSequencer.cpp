// The step sequencer's duties inside the block (pattern regeneration, step
// scheduling against the host clock, step handling) and the MIDI export.

#include "PluginProcessor.h"

#include "sequencer/StepClock.h"

void QuorvexProcessor::runGenerateCheck()
{
    const float g = controls.values.generate;
    if (g > 0.5f && prevGenerate <= 0.5f)
        regeneratePatterns();
    else if (generateRequest.exchange (false))
        regeneratePatterns();
    prevGenerate = g;
}

void QuorvexProcessor::regeneratePatterns()
{
    banks.generate (0.0f);
    patterns.publish (banks);
    for (auto& r : stepRecords)
    {
        r.note.store (-1);
        r.gate.store (0);
    }
}

void QuorvexProcessor::setUpSequencerBlock (int numSamples, bool running)
{
    const auto& p = controls.values;
    stepControls = quorvex::makeStepControls (p);
    sequencerLength = quorvex::readSeqLength (p.seq_length);
    gateFraction = quorvex::gateFraction (p.seq_gate);
    const double stepQ = quorvex::stepQuarters (p.seq_div);
    const double samplesPerQuarter = quorvex::samplesPerQuarter (sampleRate, clock.bpm);
    gateLength = quorvex::gateSamples (gateFraction, stepQ, samplesPerQuarter);

    if (! running)
        return;

    quorvex::StepClockInput in;
    in.ppq = clock.ppq;
    in.bpm = clock.bpm;
    in.sampleRate = sampleRate;
    in.stepQ = stepQ;
    in.len = sequencerLength;
    in.lastStep = lastStep;
    in.numSamples = numSamples;
    in.room = quorvex::BlockEvents::kCapacity - events.size();
    quorvex::scheduleSteps (in, [this] (int32_t pos, int32_t step) {
        events.add ({ pos, quorvex::Ev::sequencerStep, step, 0 });
    });
}

void QuorvexProcessor::handleSequencerStep (int step)
{
    lastStep = step;
    const auto resolved = quorvex::resolveStep (banks, stepControls, step);
    auto& record = stepRecords[static_cast<size_t> (quorvex::floorMod (step, 16))];

    if (resolved.gate == 0)
    {
        record.gate.store (0);
        record.note.store (-1);
        if (voices[0].active)
            releaseVoice (0);
        gateCountdown = -1;
        return;
    }

    // Loaded patterns may hold any octave; keep the note playable.
    const int note = juce::jlimit (
        0, 127, quorvex::transposeForHeldKey (resolved.note, lastHeldNote, stepControls.key));
    record.note.store (note);
    record.gate.store (resolved.gate);
    record.accent.store (resolved.accent ? 1 : 0);
    record.slide.store (resolved.slide ? 1 : 0);

    noteOn (0, note, resolved.slide, resolved.accent);

    if (gateFraction > 0.98)
        gateCountdown = -1; // held until the next step starts or rests
    else if (quorvex::tiesIntoNext (banks, stepControls, step, currentSeqLength()))
        gateCountdown = -1; // tied into the sliding note that follows
    else
        gateCountdown = gateLength;
}

// The pattern length as it is now: a tie looks at the next step of the
// length in force when the step plays.
int QuorvexProcessor::currentSeqLength() const noexcept
{
    static constexpr int seqLength = quorvex::paramIndex ("seq_length");
    return quorvex::readSeqLength (currentValue (seqLength));
}

quorvex::PublishedSteps QuorvexProcessor::readStepRecords() const
{
    quorvex::PublishedSteps steps;
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = { stepRecords[i].note.load(), stepRecords[i].accent.load(), stepRecords[i].slide.load(),
                     stepRecords[i].gate.load() };
    return steps;
}

void QuorvexProcessor::replacePatterns (const void* data, size_t size) { patterns.post (data, size); }

quorvex::SeqBanks::Image QuorvexProcessor::readPatterns() const
{
    quorvex::SeqBanks::Image image;
    patterns.read (image);
    return image;
}

juce::MidiMessageSequence QuorvexProcessor::buildPatternExport() const
{
    const auto params = takeSnapshot();
    quorvex::SeqBanks store (0u); // rows only; its engine is never used
    patterns.read (store);
    return quorvex::buildPatternSequence (params, readStepRecords(), store);
}

bool QuorvexProcessor::exportPatternMidi (const juce::File& file) const
{
    return quorvex::writePatternMidiFile (buildPatternExport(), file);
}
