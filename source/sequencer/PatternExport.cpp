/*
 * Turns the current pattern into a MIDI track and writes it as a file. exportRepetitions picks how
 * many passes of the pattern fill whole 4/4 bars. buildPatternSequence then lays a note-on and
 * note-off pair for each gated step of each pass at 960 ticks per quarter note, taking the steps
 * either from what the sequencer last published or from the store resolved with the current
 * parameters. writePatternMidiFile wraps the finished track in a one-track MIDI file and moves it
 * into place from a temporary file.
 */
#include "PatternExport.h"

#include "StepDivisions.h"
#include "StepResolution.h"

#include <cmath>

namespace quorvex
{
namespace
{
constexpr juce::uint8 kAccentVelocity = 118;
constexpr juce::uint8 kPlainVelocity = 92;
constexpr double kTieLength = 1.02; // a tied note overlaps the next by 2 %

struct ExportStep
{
    bool exported = false;
    int note = 0;
    bool accent = false;
    bool tied = false;
};
} // namespace

// Smallest pass count whose total length is a whole number of 4/4 bars. For example, 7 sixteenths
// make 1.75 quarters, and only 16 passes give 28 quarters, which is 7 bars; 16 sixteenths fit at
// once.
int exportRepetitions (double patternQuarters) noexcept
{
    for (int r = 1; r <= 16; ++r)
    {
        const double bars = r * patternQuarters / 4.0;
        if (bars >= 1.0 && std::abs (bars - std::round (bars)) <= 1.0e-6)
            return r;
    }
    return 1;
}

juce::MidiMessageSequence buildPatternSequence (const ParamSnapshot& params, const PublishedSteps& played,
                                                const SeqBanks& banks)
{
    const auto controls = makeStepControls (params);
    const int len = truncParam (params.seq_length, 1, 16);
    const double stepQ = kDivQ[truncParam (params.seq_div, 0, kNumDivisions - 1)];
    // The gate parameter is a percentage, so 50 holds a plain note for half a step.
    const double gateFrac = juce::jlimit (0.05, 0.98, static_cast<double> (params.seq_gate) / 100.0);
    const double patternQ = len * stepQ;
    const int repetitions = exportRepetitions (patternQ);
    // Every note-off is clamped to just before the end of the last pass, so no note spills past
    // the exported loop.
    const double endQ = repetitions * patternQ - 0.01;

    // The published record is used only if at least one of the pattern's steps carries a note;
    // otherwise every step comes from the store.
    bool fromPlayed = false;
    for (int j = 0; j < len; ++j)
        fromPlayed = fromPlayed || played[static_cast<size_t> (j)].note >= 0;

    const auto stepAt = [&] (int j) {
        ExportStep e;
        // The step after the last is step 0, so a slide into step 0 also ties the pattern's last
        // note across the loop point.
        const int n = j + 1 == len ? 0 : j + 1;
        if (fromPlayed)
        {
            const auto& rec = played[static_cast<size_t> (j)];
            const auto& next = played[static_cast<size_t> (n)];
            e.exported = rec.gate != 0 && rec.note >= 0;
            // Masking keeps the pitch inside the MIDI range of 0 to 127.
            e.note = rec.note & 0x7f;
            e.accent = rec.accent != 0;
            // A note is tied when the following step both sounds and slides; it then lasts 1.02
            // steps instead of the gate fraction.
            e.tied = next.slide != 0 && next.gate != 0;
        }
        else
        {
            const auto step = resolveStep (banks, controls, j);
            const auto next = resolveStep (banks, controls, n);
            e.exported = step.gate != 0;
            e.note = step.note & 0x7f;
            e.accent = step.accent;
            e.tied = next.gate != 0 && next.slide;
        }
        return e;
    };

    juce::MidiMessageSequence track;
    for (int k = 0; k < repetitions; ++k)
        for (int j = 0; j < len; ++j)
        {
            const auto e = stepAt (j);
            if (! e.exported)
                continue;
            const double onQ = k * patternQ + j * stepQ;
            const double offQ = std::min (endQ, onQ + (e.tied ? kTieLength : gateFrac) * stepQ);
            const auto velocity = e.accent ? kAccentVelocity : kPlainVelocity;
            track.addEvent (
                juce::MidiMessage::noteOn (1, e.note, velocity).withTimeStamp (onQ * kExportTicksPerQuarter));
            track.addEvent (juce::MidiMessage::noteOff (1, e.note, static_cast<juce::uint8> (0))
                                .withTimeStamp (offQ * kExportTicksPerQuarter));
        }
    // A second note-on of a pitch before its note-off gets one inserted there,
    // so tied repeats of one pitch are split.
    track.updateMatchedPairs();
    return track;
}

bool writePatternMidiFile (const juce::MidiMessageSequence& track, const juce::File& file)
{
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (kExportTicksPerQuarter);
    midiFile.addTrack (track);

    // Written beside the target and moved into place, so a failed write never
    // leaves a truncated file under the real name. A folder at that name is
    // refused first: Windows' replace call under Wine reports success there.
    if (file.isDirectory())
        return false;
    // The temporary file sits beside the target and is deleted when it goes out of scope, so an
    // early false return leaves no stray file behind.
    const juce::TemporaryFile temp (file);
    {
        // The inner scope destroys the stream, closing the file, before the temporary file is
        // moved over the target.
        juce::FileOutputStream out (temp.getFile(), 32768);
        if (! out.openedOk() || ! midiFile.writeTo (out))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}
} // namespace quorvex
