#pragma once

#include "OfflineHost.h"
#include "PluginProcessor.h"
#include "dsp/VoiceLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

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

    quorvex::VoiceView voice (int i) const { return processor.getVoice (i); }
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

// Several MIDI buffers as one.
inline juce::MidiBuffer merged (std::initializer_list<juce::MidiBuffer> parts)
{
    juce::MidiBuffer m;
    for (const auto& p : parts)
        m.addEvents (p, 0, -1, 0);
    return m;
}

// Renders `samples` samples of a channel in blocks of 512, with `first` in
// the first block.
inline std::vector<float> renderChannel (TestHost& host, int samples, const juce::MidiBuffer& first = {},
                                         int channel = 0)
{
    constexpr int block = 512;
    std::vector<float> out;
    bool sentMidi = false;
    while (static_cast<int> (out.size()) < samples)
    {
        const int n = std::min (block, samples - static_cast<int> (out.size()));
        host.render (n, sentMidi ? juce::MidiBuffer() : first);
        sentMidi = true;
        const auto* p = host.buffer.getReadPointer (channel);
        out.insert (out.end(), p, p + n);
    }
    return out;
}

// Frequency from upward zero crossings over a window.
inline double measuredFrequency (const std::vector<float>& x, size_t from, size_t to, double rate)
{
    std::vector<double> crossings;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            crossings.push_back (static_cast<double> (i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    if (crossings.size() < 2)
        return 0.0;
    return rate * static_cast<double> (crossings.size() - 1) / (crossings.back() - crossings.front());
}
