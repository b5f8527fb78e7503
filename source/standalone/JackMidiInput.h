#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace quorvex
{
// A JACK client with one MIDI input port, "midi_in", whose events go to a
// MidiInputCallback (the standalone's player) the way the framework's own
// MIDI inputs deliver theirs. The framework's JACK audio device has no MIDI
// port, so other JACK programs play the standalone through this one.
//
// The JACK library is loaded at run time: where it or a server is missing,
// open() gives nothing and the application goes on without it.
class JackMidiInput
{
public:
    static std::unique_ptr<JackMidiInput> open (const juce::String& clientName, juce::MidiInputCallback& target);
    ~JackMidiInput();

    JackMidiInput (const JackMidiInput&) = delete;
    JackMidiInput& operator= (const JackMidiInput&) = delete;

private:
    struct Library;
    JackMidiInput (std::shared_ptr<Library> jack, void* client, void* port, juce::MidiInputCallback& target);
    static int process (unsigned int numFrames, void* self);

    std::shared_ptr<Library> jack;
    void* client;
    void* port;
    juce::MidiInputCallback& target;
    double sampleRate = 48000.0;
};
} // namespace quorvex
