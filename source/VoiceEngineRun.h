#pragma once

// The voice engine's loop over one run of samples, for one model. Defined
// once and inlined (flattened) into each instruction set's copy of the
// block loop in VoiceEngineRender.cpp, so it is compiled with that set.

#include "VoiceEngine.h"

namespace quorvex
{
template <int model>
void VoiceEngine::renderRun (int start, int end, bool gritHeard, float* left, float* right) noexcept
{
    // A local copy: the lane loops read it on every lane, and the compiler
    // then knows that nothing they store changes it.
    const VoiceBlockSettings s = voiceSettings;
    const int voicesInRun = voicesToRender;
    for (int n = 0; n < kVoiceLanes; ++n)
    {
        if (n < voicesInRun)
            lanes.load (n, voices[static_cast<size_t> (n)], s.env);
        else
            lanes.leaveSilent (n);
    }

    lanes.startRun();

    // The block's settings pick the stages; one voice (mono) runs its lane
    // alone, more run all lanes side by side, stage by stage.
    const bool oneVoice = voicesInRun == 1;
    const auto eachLane = [&] (auto&& stage) {
        if (oneVoice)
        {
            stage (0);
            return;
        }
        // Kept a loop, for the vectoriser: unrolled, its few lanes would be
        // left to straight-line code that vectorises only in part.
#pragma GCC unroll 1
        for (int n = 0; n < kVoiceLanes; ++n)
            stage (n);
    };
    // Whether a lane that runs carries a mark (a stage's end, a non-finite
    // sample).
    const auto marked = [&] (const double (&marks)[kVoiceLanes]) {
        return oneVoice ? marks[0] != 0.0 : anyLane (marks);
    };
    const int lanesRun = oneVoice ? 1 : kVoiceLanes;
    const bool vibrato = s.lfo.vibratoDepth != 0.0;
    const bool pulse = s.osc.pulseLevel != 0.0;
    const bool sub = model != kModelVazarov && s.osc.subLevel != 0.0;
    const bool drive = model == kModelVazarov && s.osc.driveOn;
    const bool distortion = model == kModelVazarov && s.distortion.on;

    // The filter's resonance follows the accent level (after its step).
    const auto findResonance = [&] (int n) {
        if constexpr (model == kModel202)
            ladders.updateResonance (n, lanes.accentLevel[n], s.filter202);
        else
            lowpasses.updateResonance (n, lanes.accentLevel[n], s.filter303);
    };
    // Held notes that neither glide nor swell keep their key follow and
    // resonance for the whole run: found once here instead of per sample.
    bool settled = true;
    for (int n = 0; n < voicesInRun; ++n)
        settled = settled && lanes.settled (n);
    if (settled)
    {
        for (int n = 0; n < voicesInRun; ++n)
        {
            if (lanes.sounds (n))
            {
                lanes.findKeyFactor (n, s.cutoff);
                findResonance (n);
            }
        }
    }
    // Without vibrato either, the pitch holds: so do the phase increments.
    const bool steadyPitch = settled && ! vibrato;
    if (steadyPitch)
        for (int n = 0; n < voicesInRun; ++n)
            lanes.findIncrement (n, s);

    for (int i = start; i < end; ++i)
    {
        const double triangle = modulation.advance (s.lfo, s.cutoff);
        const double cutoffSmoothed = modulation.cutoffSmoothed;

        float voiceSum = 0.0f;
        double envSum = 0.0;
        if (voicesInRun > 1 || (oneVoice && lanes.sounds (0)))
        {
            eachLane ([&] (int n) { lanes.stepGlide (n, s); });
            if (s.lfoHeard)
                eachLane ([&] (int n) { lanes.stepLfo (n, s, triangle); });
            if (vibrato)
                eachLane ([&] (int n) { lanes.stepVibrato (n, s); });
            if (! steadyPitch)
                eachLane ([&] (int n) { lanes.findIncrement (n, s); });
            eachLane ([&] (int n) { lanes.stepSaw (n, s); });
            if (pulse)
                eachLane ([&] (int n) { lanes.template addPulse<model> (n, s); });
            eachLane ([&] (int n) { lanes.roundMix (n); });
            if constexpr (model == kModelVazarov)
                eachLane ([&] (int n) { lanes.addTriangle (n, s); });
            if (drive)
                eachLane ([&] (int n) { lanes.driveVoice (n, s); });
            if (sub)
                eachLane ([&] (int n) { lanes.addSub (n, s); });
            eachLane ([&] (int n) { lanes.advancePhases (n, s); });
            eachLane ([&] (int n) { lanes.stepEnvelopes (n, s); });
            if (marked (lanes.stageEnds))
                for (int n = 0; n < voicesInRun; ++n)
                    if (lanes.stageEnds[n] != 0.0)
                        lanes.endStages (n, s);

            // Key follow, resonance and the stepper are scalar steps, for
            // the lanes that sound.
            if (! settled)
            {
                for (int n = 0; n < voicesInRun; ++n)
                {
                    if (lanes.live[n] != 0.0)
                    {
                        lanes.findKeyFactor (n, s.cutoff);
                        findResonance (n);
                    }
                }
            }
            if (s.cutoff.stepperOn)
            {
                eachLane ([&] (int n) { lanes.countHold (n, s.cutoff); });
                if (marked (lanes.requantise))
                    for (int n = 0; n < voicesInRun; ++n)
                        if (lanes.requantise[n] != 0.0)
                            lanes.requantiseCutoff (n, s.cutoff, cutoffSmoothed);
            }
            else
            {
                eachLane ([&] (int n) { lanes.stepCutoff (n, s.cutoff, cutoffSmoothed); });
            }

            if (oneVoice)
            {
                if constexpr (model == kModel202)
                    lanes.filtered[0] =
                        ladders.processOne (0, lanes.mix[0], lanes.cutoff[0], lanes.accentLevel[0], s.filter202);
                else
                    lanes.filtered[0] =
                        lowpasses.processOne (0, lanes.mix[0], lanes.cutoff[0], lanes.accentLevel[0], s.filter303);
            }
            else
            {
                if constexpr (model == kModel202)
                    ladders.process (lanes.mix, lanes.cutoff, lanes.accentLevel, lanes.live, lanes.filtered,
                                     kVoiceLanes, s.filter202);
                else
                    lowpasses.process (lanes.mix, lanes.cutoff, lanes.accentLevel, lanes.live, lanes.filtered,
                                       kVoiceLanes, s.filter303);
            }

            if (distortion)
                eachLane ([&] (int n) { lanes.distortVoice (n, s); });
            eachLane ([&] (int n) { lanes.finishVoice (n, s); });

            // A voice the VCA found non-finite clears its filter lane.
            if (marked (lanes.nonFinite))
            {
                for (int n = 0; n < voicesInRun; ++n)
                {
                    if (lanes.nonFinite[n] != 0.0)
                    {
                        ladders.clear (n);
                        lowpasses.clearLowpass (n);
                    }
                }
            }
            // In voice order; a quiet lane adds exactly nothing.
            for (int n = 0; n < lanesRun; ++n)
            {
                voiceSum += static_cast<float> (lanes.output[n]);
                envSum += lanes.envShare[n];
            }
        }

        const float noiseUniform = gritHeard ? noise.nextFloat() : 0.5f; // 0.5 is no noise
        const float y = modulation.mix (voiceSum, envSum, noiseUniform, mixSettings);
        left[i] = y;
        if (right != nullptr)
            right[i] = y;
    }

    for (int n = 0; n < voicesInRun; ++n)
        lanes.store (n, voices[static_cast<size_t> (n)], s.cutoff);
}
} // namespace quorvex
