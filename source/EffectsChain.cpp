/*
 * Runs saturation, a mono feedback delay and a reverb over each block after the voices. process
 * builds four smoothing targets from the snapshot, and it retunes the delay only when the time,
 * sync or tempo changed. For a silent input it steps the smoothers only until they rest, then lets
 * the delay line run on its own. Reverb follows only above a small mix. prepare must come first,
 * since it sets the rate the smoothing and delay lengths depend on.
 */
#include "EffectsChain.h"

#include "dsp/CalibrationTables.h"
#include "dsp/SyncDivision.h"
#include "dsp/Saturation.h"

#include <algorithm>
#include <cmath>

namespace quorvex
{
namespace
{
// A synced note length in seconds; the fader picks one of the eleven lengths.
double syncedSeconds (float fader, double bpm)
{
    // Quarter notes times 60 over the tempo: one quarter at 120 bpm gives 0.5 s.
    return syncDivisionQuarters (syncDivisionIndex (fader, SyncDirection::higherIsLonger)) * 60.0 / bpm;
}
} // namespace

void EffectsChain::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    // Forces the next process to recompute the delay length at the new rate.
    delayFrom.valid = false;
    // A 10 ms time constant: at 48000 Hz this is 1 - exp(-1/480), about 0.00208 per sample.
    smoothing = 1.0f - std::exp (-1.0f / (0.01f * static_cast<float> (sampleRate)));
    juce::ignoreUnused (maximumBlockSize);
    delayLine.prepare();
    reverb.setSampleRate (newSampleRate);
    reset();
}

void EffectsChain::reset()
{
    delayLine.clear();
    reverb.reset();
}

bool EffectsChain::smoothersResting (const float (&targets)[4]) const noexcept
{
    // Resting means one more step would leave every smoother's float unchanged, so skipping the
    // steps loses nothing.
    for (size_t i = 0; i < fxSmoothed.size(); ++i)
        if (fxSmoothed[i] + (targets[i] - fxSmoothed[i]) * smoothing != fxSmoothed[i])
            return false;
    return true;
}

void EffectsChain::stepSamples (float* left, float* right, int from, int to, const float (&targets)[4]) noexcept
{
    for (int n = from; n < to; ++n)
    {
        for (size_t i = 0; i < fxSmoothed.size(); ++i)
            fxSmoothed[i] += (targets[i] - fxSmoothed[i]) * smoothing;

        const float x = saturator (left[n], fxSmoothed[0]);
        const float out = delayLine.step (x, fxSmoothed[2], fxSmoothed[1]);
        left[n] = out;
        if (right != nullptr)
            right[n] = out;
    }
}

bool EffectsChain::process (float* left, float* right, int numSamples, const ParamSnapshot& p, double bpm)
{
    const bool on = p.fx_on > 0.5f;
    const bool synced = p.fx_sync > 0.5f;

    // A del_fb of 10 gives 0.85 feedback. The on-level target lets the wet and dry reverb levels
    // fade rather than jump when effects switch.
    const float targets[4] = {
        makeSaturationSettings (p).target,
        on ? p.del_mix / 10.0f : 0.0f, // delay mix
        p.del_fb / 10.0f * 0.85f,      // delay feedback
        on ? 1.0f : 0.0f,              // effects-on level
    };
    const float reverbMix = on ? p.rev_mix / 10.0f : 0.0f;

    if (! delayFrom.sameAs (p.del_time, synced, bpm))
    {
        delayFrom = { p.del_time, synced, bpm, true };
        const double delaySeconds =
            synced ? syncedSeconds (p.del_time, bpm) : static_cast<double> (p.del_time) / 10.0 * 0.9 + 0.02;
        // Clamped to at least one sample and at most 1.9 s.
        const double delaySamples = juce::jmax (1.0, juce::jmin (delaySeconds * sampleRate, 1.9 * sampleRate));
        delayLine.setDelay (static_cast<float> (delaySamples));
    }

    // A silent input (positive zeros: the voices' silence) saturates to
    // itself, so once the smoothers stand still the delay line runs on its
    // own and its stretches go as vector loops.
    int n = 0;
    bool silentOutput = false;
    unsigned inputBits = 0;
    for (int i = 0; i < numSamples; ++i)
        inputBits |= FeedbackDelay::bitsOf (left[i]);
    if (inputBits == 0)
    {
        while (n < numSamples && ! smoothersResting (targets))
        {
            stepSamples (left, right, n, n + 1, targets);
            ++n;
        }
        const bool allZero = delayLine.runSilent (numSamples - n, fxSmoothed[2], fxSmoothed[1], left + n);
        if (right != nullptr)
            std::copy (left + n, left + numSamples, right + n);
        // Reported silent only when no sample needed a smoother step and the delay's own run gave
        // all zeros.
        silentOutput = n == 0 && allZero;
        n = numSamples;
    }
    stepSamples (left, right, n, numSamples, targets);

    if (reverbMix <= 0.001f)
        return silentOutput;

    juce::Reverb::Parameters rp;
    if (synced)
    {
        const double q = syncedSeconds (p.rev_time, bpm);
        // When synced, rev_time sets the room: 2 s gives (4 - 0.2) / 6, about 0.63, and rev_size
        // takes over the damping.
        rp.roomSize = static_cast<float> (juce::jlimit (0.1, 1.0, (2.0 * q - 0.2) / 6.0));
        rp.damping = 1.0f - 0.09f * p.rev_size;
    }
    else
    {
        rp.roomSize = p.rev_size / 10.0f;
        rp.damping = 1.0f - 0.09f * p.rev_time;
    }
    rp.wetLevel = 0.36f * reverbMix * fxSmoothed[3];
    // With a full mix and effects on, wet is 0.36 and dry is 0.325.
    rp.dryLevel = 0.5f * (1.0f - 0.35f * reverbMix * fxSmoothed[3]);
    rp.width = 1.0f;
    rp.freezeMode = 0.0f;
    reverb.setParameters (rp);

    if (right != nullptr)
        reverb.processStereo (left, right, numSamples);
    else
        reverb.processMono (left, numSamples);
    return false;
}
} // namespace quorvex
