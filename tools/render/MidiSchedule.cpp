#include "MidiSchedule.h"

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

bool MidiSchedule::build (const RenderOptions& options, juce::String& error)
{
    const double samplesPerQuarter = options.sampleRate * 60.0 / options.bpm;

    if (options.midiFile != juce::File())
    {
        juce::MidiFile midiFile;
        if (! readMidiFile (options.midiFile, midiFile, error))
            return false;

        // The file's own tempo map is ignored: its ticks are placed at the
        // host tempo, as a DAW does with a clip. SMPTE files keep their seconds.
        const short timeFormat = midiFile.getTimeFormat();
        if (timeFormat <= 0)
            midiFile.convertTimestampTicksToSeconds();

        for (int t = 0; t < midiFile.getNumTracks(); ++t)
        {
            const auto* track = midiFile.getTrack (t);
            for (const auto* holder : *track)
            {
                if (holder->message.isMetaEvent())
                    continue;
                auto message = holder->message;
                const double time = message.getTimeStamp();
                message.setTimeStamp (timeFormat > 0 ? time / timeFormat * samplesPerQuarter
                                                     : time * options.sampleRate);
                sequence.addEvent (message);
            }
        }
    }

    for (const auto& n : options.notes)
    {
        const double on = n.startQ * samplesPerQuarter;
        const double off = (n.startQ + n.lengthQ) * samplesPerQuarter;
        sequence.addEvent (juce::MidiMessage::noteOn (1, n.note, static_cast<juce::uint8> (n.velocity)).withTimeStamp (on));
        sequence.addEvent (juce::MidiMessage::noteOff (1, n.note).withTimeStamp (off));
    }

    sequence.sort();
    nextIndex = 0;
    return true;
}

void MidiSchedule::fillBlock (juce::MidiBuffer& midi, juce::int64 blockStart, int numSamples)
{
    const auto blockEnd = static_cast<double> (blockStart + numSamples);
    while (nextIndex < sequence.getNumEvents())
    {
        const auto& message = sequence.getEventPointer (nextIndex)->message;
        // The nearest sample, halves up: a time that is a whole number of
        // samples in decimal (1.15 quarter notes at 120 BPM is 27600) lands
        // there even when its binary value falls a hair short.
        const double time = std::floor (message.getTimeStamp() + 0.5);
        if (time >= blockEnd)
            break;
        const auto offset = static_cast<int> (juce::jmax (0.0, time - static_cast<double> (blockStart)));
        midi.addEvent (message, offset);
        ++nextIndex;
    }
}
} // namespace quorvex::render
