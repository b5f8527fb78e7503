#pragma once

#include <cstdint>

#include "params/ParamSnapshot.h"
#include "SeqBanks.h"
#include "SeqTables.h"

namespace quorvex
{
// A parameter value read by truncation toward zero, held inside [lo, hi].
// NaN reads as lo, so a bad host value can never index out of a table.
inline int truncParam (float v, int lo, int hi) noexcept
{
    if (! (v > static_cast<float> (lo)))
        return lo;
    if (v >= static_cast<float> (hi))
        return hi;
    return static_cast<int> (v);
}

// Floored modulo: the result always lies in 0..m-1 for m > 0.
inline int floorMod (int64_t a, int m) noexcept
{
    const int64_t r = a % m;
    return static_cast<int> (r < 0 ? r + m : r);
}

// The per-step parameters that turn a stored step into a note, read once
// (per block for playback, per export for the MIDI file).
struct StepControls
{
    int bank = 0;            // 0..15, through modePerm
    int level = 0;           // density level 0..15
    int accentThreshold = 0; // 0..100
    int slideThreshold = 0;  // 0..100
    int key = 0;             // 0..11, 0 = C
    bool minor = false;
};

// From raw `seq_mode`, `seq_notes`, `seq_accent`, `seq_slide`, `seq_key`
// and `seq_minor`. Out-of-range values are clamped into their ranges.
inline StepControls makeStepControls (float seqMode, float seqNotes, float seqAccent, float seqSlide, float seqKey,
                                      float seqMinor) noexcept
{
    StepControls c;
    c.bank = modePerm[truncParam (seqMode, 1, 16) - 1];
    c.level = truncParam (seqNotes, 1, 16) - 1;
    c.accentThreshold = truncParam (seqAccent, 0, 100);
    c.slideThreshold = truncParam (seqSlide, 0, 100);
    c.key = truncParam (seqKey, 0, 11);
    c.minor = seqMinor > 0.5f;
    return c;
}

inline StepControls makeStepControls (const ParamSnapshot& p) noexcept
{
    return makeStepControls (p.seq_mode, p.seq_notes, p.seq_accent, p.seq_slide, p.seq_key, p.seq_minor);
}

struct ResolvedStep
{
    int32_t gate = 0; // stored gate value; 0 = rest
    bool accent = false;
    bool slide = false;
    int32_t note = 0; // MIDI note before any held-key transposition
};

// What step `step` plays. Template banks bring their own gate, accent and
// slide; other banks take them from the density level, thinned by fixed
// per-step numbers against the accent and slide thresholds. The note always
// comes from the bank. Any step index is reduced into 0..15, and the pitch
// class into 0..11, so odd loaded images stay in bounds.
inline ResolvedStep resolveStep (const SeqBanks& banks, const StepControls& c, int step) noexcept
{
    const int s = floorMod (step, SeqBanks::kSteps);
    const int b = c.bank;
    ResolvedStep r;
    if (banks.isTemplate[b])
    {
        r.gate = banks.tplGate[b][s];
        r.accent = banks.tplAccent[b][s] != 0;
        r.slide = banks.tplSlide[b][s] != 0;
    }
    else
    {
        r.gate = banks.lvlGate[c.level][s];
        r.accent = banks.lvlAccent[c.level][s] != 0 && (7 * s) % 100 < c.accentThreshold;
        r.slide = banks.lvlSlide[c.level][s] != 0 && (13 * s) % 100 < c.slideThreshold;
    }
    const int32_t* snap = c.minor ? scaleSnapMin : scaleSnapMaj;
    r.note = c.key + 36 + 12 * banks.octave[b][s] + snap[floorMod (banks.pitch[b][s], 12)];
    return r;
}

// True when the step after `step` (wrapping at the pattern length) is a
// sliding note, so the current note is tied into it instead of released.
inline bool tiesIntoNext (const SeqBanks& banks, const StepControls& c, int step, int seqLength) noexcept
{
    const int len = seqLength < 1 ? 1 : seqLength;
    const ResolvedStep next = resolveStep (banks, c, floorMod (static_cast<int64_t> (step) + 1, len));
    return next.gate != 0 && next.slide;
}

// A held key replaces the key's pitch class; its octave is ignored.
// lastHeldNote < 0 means no key is held.
inline int32_t transposeForHeldKey (int32_t note, int32_t lastHeldNote, int key) noexcept
{
    if (lastHeldNote < 0)
        return note;
    return note + lastHeldNote % 12 - key;
}
} // namespace quorvex
