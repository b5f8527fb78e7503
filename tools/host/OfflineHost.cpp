/*
 * Implements the offline host: a play head that reports a transport the caller sets and moves it
 * on after each block, a schedule that hands out MIDI events block by block, and the host that
 * prepares the processor, renders blocks and spans, and sets parameters by id. renderBlock runs
 * processBlock before advancing the play head, so each block sees the position it started at.
 * renderSpan takes each block's events from the schedule in order, so the schedule must be sorted,
 * and rewound before it is reused. Parameters are set through setValueNotifyingHost with raw
 * values converted to the normalised range.
 */
#include "OfflineHost.h"

#include <algorithm>
#include <cmath>

namespace quorvex::host
{
juce::Optional<juce::AudioPlayHead::PositionInfo> OfflinePlayHead::getPosition() const
{
    // An empty Optional tells the processor there is no position; playingOnly reports the flag and
    // skips the rest.
    if (report == Report::none)
        return {};
    PositionInfo info;
    info.setIsPlaying (playing);
    if (report == Report::everything)
    {
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        // Only a time that fits: a test may put the transport anywhere.
        const double samples = tempoMap ? tempoMap->samplesFor (0.0, ppq, sampleRate) : ppq * sampleRate * 60.0 / bpm;
        if (std::isfinite (samples) && std::abs (samples) < 9.0e18)
            info.setTimeInSamples (static_cast<juce::int64> (samples));
        info.setTimeSignature (TimeSignature {});
    }
    return info;
}

void OfflinePlayHead::advance (int numSamples) noexcept
{
    // The negated comparison also rejects a zero or negative tempo.
    if (! playing || ! std::isfinite (bpm) || ! (bpm > 0.0))
        return;
    // A change or a loop's end at this block's end, but for rounding, counts
    // from the next block on.
    constexpr double rounding = 1.0e-6; // samples
    double samples = numSamples;
    if (tempoMap)
        for (const auto& change : tempoMap->changes())
        {
            if (change.ppq <= ppq)
                continue;
            // Samples to the change at the current tempo: from ppq 0 to a change at 1 at 120 bpm
            // and 48000 Hz that is 24000, so a 512-sample block stops scanning.
            const double toChange = (change.ppq - ppq) * (sampleRate * 60.0 / bpm);
            if (toChange > samples + rounding)
                break;
            ppq = change.ppq;
            bpm = change.bpm;
            // What is left of the block after the change runs at the new tempo; max keeps the
            // rounding margin from going negative.
            samples = std::max (0.0, samples - toChange);
        }
    ppq += samples / (sampleRate * 60.0 / bpm);

    // A jump to the loop start rereads the tempo there, since changes passed inside the loop no
    // longer apply.
    if (loop && (loop->end - ppq) * (sampleRate * 60.0 / bpm) <= rounding)
    {
        ppq = loop->start;
        if (tempoMap)
            bpm = tempoMap->bpmAt (ppq);
    }
}

void MidiSchedule::add (const juce::MidiMessage& message, double sampleTime)
{
    sequence.addEvent (message.withTimeStamp (sampleTime));
}

void MidiSchedule::fillBlock (juce::MidiBuffer& midi, juce::int64 blockStart, int numSamples)
{
    const auto blockEnd = static_cast<double> (blockStart + numSamples);
    while (nextIndex < sequence.getNumEvents())
    {
        const auto& message = sequence.getEventPointer (nextIndex)->message;
        // Nearest sample, halves up: 99.5 lands on 100, 99.49 on 99.
        const double time = std::floor (message.getTimeStamp() + 0.5);
        if (time >= blockEnd)
            break;
        // An event timed before the block goes at offset 0 rather than being lost; nextIndex keeps
        // each event from being handed out twice.
        const auto offset = static_cast<int> (juce::jmax (0.0, time - static_cast<double> (blockStart)));
        midi.addEvent (message, offset);
        ++nextIndex;
    }
}

OfflineHost::OfflineHost (QuorvexProcessor& p) : processor (p) { processor.setPlayHead (&playHead); }

// Clears the pointer so the processor does not keep the destroyed play head.
OfflineHost::~OfflineHost() { processor.setPlayHead (nullptr); }

bool OfflineHost::prepare (double sampleRate, int maxBlock, int channels)
{
    juce::AudioProcessor::BusesLayout layout;
    // Any count other than 1 asks for stereo.
    layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    if (! processor.setBusesLayout (layout))
        return false;
    playHead.sampleRate = sampleRate;
    preparedChannels = channels;
    buffer.setSize (channels, maxBlock);
    processor.setRateAndBufferSizeDetails (sampleRate, maxBlock);
    processor.prepareToPlay (sampleRate, maxBlock);
    return true;
}

void OfflineHost::usePlayHead (juce::AudioPlayHead* other)
{
    processor.setPlayHead (other != nullptr ? other : &playHead);
}

void resetParameters (QuorvexProcessor& processor)
{
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());
}

bool setParameter (QuorvexProcessor& processor, const juce::String& id, float rawValue)
{
    auto* p = processor.parameters.getParameter (id);
    if (p == nullptr)
        return false;
    p->setValueNotifyingHost (p->convertTo0to1 (rawValue));
    return true;
}

bool setParameterText (QuorvexProcessor& processor, const juce::String& id, const juce::String& valueText,
                       juce::String& error)
{
    auto* p = processor.parameters.getParameter (id);
    if (p == nullptr)
    {
        error = "unknown parameter: '" + id + "' (see --list-params)";
        return false;
    }
    auto raw = parseNumber (valueText);
    if (! raw)
        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (p))
            if (const int index = choice->choices.indexOf (valueText.trim(), true); index >= 0)
                raw = index;
    if (! raw)
    {
        error = "invalid value for " + id + ": '" + valueText + "'";
        return false;
    }
    p->setValueNotifyingHost (p->convertTo0to1 (static_cast<float> (*raw)));
    return true;
}

juce::AudioBuffer<float>& OfflineHost::renderBlock (int numSamples, juce::MidiBuffer& midi, int numChannels)
{
    // Reuses the allocation when the block fits.
    buffer.setSize (numChannels > 0 ? numChannels : preparedChannels, numSamples, false, false, true);
    processor.processBlock (buffer, midi);
    playHead.advance (numSamples);
    return buffer;
}

bool OfflineHost::renderSpan (juce::int64 totalSamples, BlockSizes sizes, MidiSchedule& schedule,
                              const BlockSink& onBlock)
{
    for (juce::int64 pos = 0; pos < totalSamples;)
    {
        // The last block is cut to what remains of totalSamples.
        const int n = static_cast<int> (std::min<juce::int64> (sizes.next(), totalSamples - pos));
        spanMidi.clear();
        schedule.fillBlock (spanMidi, pos, n);
        if (! onBlock (renderBlock (n, spanMidi), pos))
            return false;
        pos += n;
    }
    return true;
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod (start, &end);
    // Rejects trailing text such as "1.5x" and non-finite results.
    if (end == start || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace quorvex::host
