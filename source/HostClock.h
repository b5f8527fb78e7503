#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "sequencer/HostTransport.h"

namespace quorvex
{
// What the play head reports, field by field, or nothing when there is no
// play head or it gives no position for this block.
inline std::optional<HostPosition> readPlayHead (juce::AudioPlayHead* playHead)
{
    if (playHead == nullptr)
        return std::nullopt;
    const auto position = playHead->getPosition();
    if (! position)
        return std::nullopt;

    HostPosition p;
    const auto toStd = [] (const auto& optional) {
        using T = std::decay_t<decltype (*optional)>;
        return optional ? std::optional<T> (*optional) : std::nullopt;
    };
    p.playing = position->getIsPlaying();
    p.ppq = toStd (position->getPpqPosition());
    p.bpm = toStd (position->getBpm());
    p.bar = toStd (position->getBarCount());
    p.timeInSamples = toStd (position->getTimeInSamples());
    if (const auto sig = position->getTimeSignature())
    {
        p.timeSigNumerator = sig->numerator;
        p.timeSigDenominator = sig->denominator;
    }
    return p;
}
} // namespace quorvex
