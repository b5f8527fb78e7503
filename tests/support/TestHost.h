#pragma once

#include "OfflineHost.h"
#include "PluginProcessor.h"
#include "dsp/Voice.h"

#include <gtest/gtest.h>

// A processor in the offline host, at the layout defaults, with the
// shorthands the engine tests use.
class TestHost
{
public:
    explicit TestHost (double rate = 48000.0, int channels = 2, int maxBlock = 512) : sampleRate (rate)
    {
        offline.prepare (rate, maxBlock, channels);
        // Tests start from the layout defaults, not the default preset, and
        // set what they rely on.
        quorvex::host::resetParameters (processor);
    }

    void set (const char* id, float rawValue)
    {
        ASSERT_TRUE (quorvex::host::setParameter (processor, id, rawValue)) << id;
    }
    float get (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    // Renders one block of n samples with the given MIDI; the play head then
    // moves on when it is playing.
    void render (int n, juce::MidiBuffer midi = {}) { offline.renderBlock (n, midi); }

    static juce::MidiBuffer noteOn (int note, int velocity, int pos = 0)
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity)), pos);
        return m;
    }

    static juce::MidiBuffer noteOff (int note, int pos = 0)
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOff (1, note), pos);
        return m;
    }

    const quorvex::Voice& voice (int i) const { return processor.getVoice (i); }
    int publishedNote (int i) const { return processor.shared.voiceNote[static_cast<size_t> (i)].load(); }

    QuorvexProcessor processor;
    quorvex::host::OfflineHost offline { processor };
    double sampleRate;
    // Shorthands for the transport and the last block.
    quorvex::host::OfflinePlayHead& playHead = offline.playHead;
    juce::AudioBuffer<float>& buffer = offline.buffer;
    double& ppq = offline.playHead.ppq;
    double& bpm = offline.playHead.bpm;
    bool& playing = offline.playHead.playing;
};
