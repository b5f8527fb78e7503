/*
 * Turns the render's MIDI sources into sample-timed events in a host::MidiSchedule. Events from
 * the MIDI file come first, with meta events skipped, followed by a note-on and note-off pair for
 * each --note. Times in quarter notes go through the options' tempo map via sampleAt. The schedule
 * is sorted at the end because the two sources are added in separate runs.
 */
#include "RenderMidi.h"

namespace quorvex::render
{
namespace
{
bool readMidiFile (const juce::File& file, juce::MidiFile& midiFile, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot read MIDI file: " + file.getFullPathName();
        return false;
    }
    juce::FileInputStream in (file);
    if (! in.openedOk() || ! midiFile.readFrom (in))
    {
        error = "not a readable Standard MIDI File: " + file.getFullPathName();
        return false;
    }
    return true;
}
} // namespace

bool scheduleRenderMidi (const RenderOptions& options, host::MidiSchedule& schedule, juce::String& error)
{
    // Times in quarter notes count from the render's start.
    const auto tempo = options.tempoMap();
    // Converts quarter notes counted from the render's start into samples through the tempo map,
    // passing startPpq as the start position.
    const auto sampleAt = [&] (double quarters) {
        return tempo.samplesFor (options.startPpq, quarters, options.sampleRate);
    };

    if (options.midiFile != juce::File())
    {
        juce::MidiFile midiFile;
        if (! readMidiFile (options.midiFile, midiFile, error))
            return false;

        // The file's own tempo map is ignored: its ticks are placed by the
        // host's tempo, as a DAW does with a clip. SMPTE files keep their seconds.
        const short timeFormat = midiFile.getTimeFormat();
        // A positive time format is ticks per quarter note; zero or negative is SMPTE, whose
        // timestamps become seconds and are placed at seconds times the sample rate without the
        // tempo map.
        if (timeFormat <= 0)
            midiFile.convertTimestampTicksToSeconds();

        for (int t = 0; t < midiFile.getNumTracks(); ++t)
        {
            const auto* track = midiFile.getTrack (t);
            for (const auto* holder : *track)
            {
                if (holder->message.isMetaEvent())
                    continue;
                const double time = holder->message.getTimeStamp();
                // For 480 ticks per quarter, an event at tick 960 is 2 quarters in, which is 48000
                // samples at a steady 120 BPM and 48 kHz.
                schedule.add (holder->message,
                              timeFormat > 0 ? sampleAt (time / timeFormat) : time * options.sampleRate);
            }
        }
    }

    for (const auto& n : options.notes)
    {
        const double on = sampleAt (n.startQ);
        // The note-off also goes through the tempo map, so a note's length in samples follows any
        // tempo change it spans.
        const double off = sampleAt (n.startQ + n.lengthQ);
        schedule.add (juce::MidiMessage::noteOn (1, n.note, static_cast<juce::uint8> (n.velocity)), on);
        schedule.add (juce::MidiMessage::noteOff (1, n.note), off);
    }

    schedule.sort();
    return true;
}
} // namespace quorvex::render
