#pragma once

#include "PluginProcessor.h"
#include "dsp/Voice.h"

#include <gtest/gtest.h>

// Drives a processor the way a host does, with a play head of its own.
class TestHost : public juce::AudioPlayHead
{
public:
    explicit TestHost (double rate = 48000.0, int channels = 2, int maxBlock = 512)
        : sampleRate (rate), buffer (channels, maxBlock)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (rate, maxBlock);
        processor.prepareToPlay (rate, maxBlock);
        processor.setPlayHead (this);
        // Tests start from the layout defaults, not the default preset, and
        // set what they rely on.
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
    }

    ~TestHost() override { processor.setPlayHead (nullptr); }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasTransport)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    void set (const char* id, float rawValue)
    {
        auto* p = processor.parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (rawValue));
    }

    float get (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    // Renders one block of n samples with the given MIDI; advances the play
    // head when it is playing.
    void render (int n, juce::MidiBuffer midi = {})
    {
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        processor.processBlock (buffer, midi);
        if (playing)
            ppq += n / (sampleRate * 60.0 / bpm);
    }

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
    double sampleRate;
    juce::AudioBuffer<float> buffer;
    bool hasTransport = true;
    bool playing = false;
    double ppq = 0.0;
    double bpm = 120.0;
};
