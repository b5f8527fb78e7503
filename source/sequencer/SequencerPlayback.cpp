#include "SequencerPlayback.h"

#include <algorithm>

namespace quorvex
{
void SequencerPlayback::setUpBlock (const ParamSnapshot& p, double rate, double tempo) noexcept
{
    // Short blocks come often; the settings follow only the controls, the
    // rate and the tempo.
    if (setUpFrom.sameAs (p, rate, tempo))
        return;
    setUpFrom = { p, rate, tempo, true };
    sampleRate = rate;
    bpm = tempo;
    stepControls = makeStepControls (p);
    sequencerLength = readSeqLength (p.seq_length);
    gateFraction = quorvex::gateFraction (p.seq_gate);
    stepQ = stepQuarters (p.seq_div);
    gateLength = gateSamples (gateFraction, stepQ, samplesPerQuarter (sampleRate, bpm));
}

bool SequencerPlayback::stopped (bool running) noexcept
{
    const bool justStopped = ! running && wasRunning;
    if (justStopped)
    {
        lastStep = -1;
        gateCountdown = -1;
    }
    wasRunning = running;
    return justStopped;
}

StepAction SequencerPlayback::playStep (const SeqBanks& banks, int step, int lengthNow) noexcept
{
    lastStep = step;
    const auto resolved = resolveStep (banks, stepControls, step);
    auto& record = stepRecords[static_cast<size_t> (floorMod (step, 16))];

    if (resolved.gate == 0)
    {
        record.gate.store (0);
        record.note.store (-1);
        gateCountdown = -1;
        return {};
    }

    // Loaded patterns may hold any octave; keep the note playable.
    const int32_t note = std::clamp (transposeForHeldKey (resolved.note, lastHeldNote, stepControls.key), 0, 127);
    record.note.store (note);
    record.gate.store (resolved.gate);
    record.accent.store (resolved.accent ? 1 : 0);
    record.slide.store (resolved.slide ? 1 : 0);

    if (gateFraction > 0.98)
        gateCountdown = -1; // held until the next step starts or rests
    else if (tiesIntoNext (banks, stepControls, step, lengthNow))
        gateCountdown = -1; // tied into the sliding note that follows
    else
        gateCountdown = gateLength;

    return { true, note, resolved.slide, resolved.accent };
}

void SequencerPlayback::clearStepRecords() noexcept
{
    for (auto& r : stepRecords)
    {
        r.note.store (-1);
        r.gate.store (0);
    }
}
} // namespace quorvex
