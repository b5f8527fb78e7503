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
    if (voicesToRender > 1)
    {
        renderLanes<model> (voices, start, end, gritHeard, left, right);
        return;
    }
    // One voice (mono): its lane copied into a local of its own, which the
    // compiler keeps in registers from stage to stage.
    VoiceLanes<1> one;
    one.copyLane (0, voices, 0);
    renderLanes<model> (one, start, end, gritHeard, left, right);
    voices.copyLane (0, one, 0);
}

template <int model, int N>
void VoiceEngine::renderLanes (VoiceLanes<N>& run, int start, int end, bool gritHeard, float* left,
                               float* right) noexcept
{
    // A local copy: the lane loops read it on every lane, and the compiler
    // then knows that nothing they store changes it.
    const VoiceBlockSettings s = voiceSettings;
    // The model's record picks the stages and the filter at compile time.
    constexpr const VoiceModel& m = kVoiceModels[model];
    auto&& filter = filters.template of<m.filter>();
    const auto& filterSettings = quorvex::filterSettings<m.filter> (s.filter);
    // Lanes from voicesInRun on hold voices that do not sound (or none):
    // they keep their state and give 0.
    const int voicesInRun = std::min (voicesToRender, N);
    run.startRun (s.env);

    // The block's settings pick the stages; all lanes run side by side,
    // stage by stage.
    const auto eachLane = [&] (auto&& stage) {
    // Kept a loop, for the vectoriser: unrolled, its few lanes would be
    // left to straight-line code that vectorises only in part.
#pragma GCC unroll 1
        for (int n = 0; n < N; ++n)
            stage (n);
    };
    const bool vibrato = s.lfo.vibratoDepth != 0.0;
    const bool pulse = s.osc.pulseLevel != 0.0;
    const bool sub = m.hasSub && s.osc.subLevel != 0.0;
    const bool drive = m.hasBbControls && s.osc.driveOn;
    const bool distortion = m.hasBbControls && s.distortion.on;

    // The filter's resonance follows the accent level (after its step).
    const auto findResonance = [&] (int n) { filter.updateResonance (n, run.accentLevel[n], filterSettings); };
    // Held notes that neither glide nor swell keep their key follow and
    // resonance for the whole run: found once here instead of per sample.
    bool settled = true;
    for (int n = 0; n < voicesInRun; ++n)
        settled = settled && run.settled (n);
    if (settled)
    {
        for (int n = 0; n < voicesInRun; ++n)
        {
            if (run.sounds (n))
            {
                run.findKeyFactor (n, s.cutoff);
                findResonance (n);
            }
        }
    }
    // The "Vazarov" stepper holds each voice's cutoff for a while: the
    // filter then finds new coefficients only on the samples where one moved.
    const Retune retune = s.cutoff.stepperOn ? Retune::whenMoved : Retune::always;
    // The pitch bend acts after the glide, on every voice alike. While it
    // moves (runs are then short), its factor steps straight to where it is
    // at the run's end; else the step is 0 and the factor stays exactly.
    const bool bendMoving = bend.moving();
    run.bendRatio = bend.ratio;
    run.bendStep = (bend.advance (end - start) - run.bendRatio) / (end - start);
    // Without vibrato or a moving bend either, the pitch holds: so do the
    // phase increments.
    const bool steadyPitch = settled && ! vibrato && ! bendMoving;
    if (steadyPitch)
        for (int n = 0; n < voicesInRun; ++n)
            run.findIncrement (n, s);

    // One voice that does not sound and no grit: nothing but the shared
    // modulation moves.
    if (N == 1 && ! run.sounds (0) && ! gritHeard)
    {
        modulation.advanceSilent (left, right, start, end, s.lfo, s.cutoff, mixSettings);
        run.endRun (s.cutoff);
        return;
    }

    for (int i = start; i < end; ++i)
    {
        const double triangle = modulation.advance (s.lfo, s.cutoff);
        const double cutoffSmoothed = modulation.cutoffSmoothed;

        float voiceSum = 0.0f;
        double envSum = 0.0;
        if (N > 1 || run.sounds (0))
        {
            if (settled)
                eachLane ([&] (int n) { run.stepClock (n, s); });
            else
                eachLane ([&] (int n) { run.stepGlide (n, s); });
            if (s.lfoHeard)
                eachLane ([&] (int n) { run.stepLfo (n, s, triangle); });
            if (vibrato)
                eachLane ([&] (int n) { run.stepVibrato (n, s); });
            if (! steadyPitch)
            {
                run.stepBend();
                eachLane ([&] (int n) { run.findIncrement (n, s); });
            }
            eachLane ([&] (int n) { run.stepSaw (n, s); });
            if (pulse)
                eachLane ([&] (int n) { run.template addPulse<m.pulse> (n, s); });
            eachLane ([&] (int n) { run.roundMix (n); });
            if constexpr (m.hasBbControls)
                eachLane ([&] (int n) { run.addTriangle (n, s); });
            if (drive)
                eachLane ([&] (int n) { run.driveVoice (n, s); });
            if (sub)
                eachLane ([&] (int n) { run.addSub (n, s); });
            eachLane ([&] (int n) { run.advancePhases (n, s); });
            eachLane ([&] (int n) { run.stepEnvelopes (n); });
            if (run.stageEnds.any())
                for (int n = 0; n < voicesInRun; ++n)
                    if (run.stageEnds[n])
                        run.endStages (n, s);

            // Key follow, resonance and the stepper are scalar steps, for
            // the lanes that sound.
            if (! settled)
            {
                for (int n = 0; n < voicesInRun; ++n)
                {
                    if (run.live[n])
                    {
                        run.findKeyFactor (n, s.cutoff);
                        findResonance (n);
                    }
                }
            }
            if (s.cutoff.stepperOn)
            {
                eachLane ([&] (int n) { run.countHold (n, s.cutoff); });
                if (run.requantise.any())
                    for (int n = 0; n < voicesInRun; ++n)
                        if (run.requantise[n])
                            run.requantiseCutoff (n, s.cutoff, cutoffSmoothed);
            }
            else
            {
                eachLane ([&] (int n) { run.stepCutoff (n, s.cutoff, cutoffSmoothed); });
            }

            if constexpr (N == 1)
                run.filtered[0] =
                    filter.processOne (0, run.mix[0], run.cutoff[0], run.accentLevel[0], filterSettings, retune);
            else
                filter.process (run.mix, run.cutoff, run.accentLevel, run.live.mark, run.filtered, N, filterSettings,
                                retune);

            if (distortion)
            {
                eachLane ([&] (int n) { run.distortVoice (n, s); });
                eachLane ([&] (int n) { run.template finishVoice<true> (n, s); });
            }
            else
            {
                eachLane ([&] (int n) { run.template finishVoice<false> (n, s); });
            }

            // A voice the VCA found non-finite clears its filter lane.
            if (run.nonFinite.any())
            {
                for (int n = 0; n < voicesInRun; ++n)
                {
                    if (run.nonFinite[n])
                        filters.clear (n);
                }
            }
            // In voice order; a quiet lane adds exactly nothing.
            for (int n = 0; n < N; ++n)
            {
                voiceSum += run.output[n];
                envSum += run.envShare[n];
            }
        }

        const float noiseUniform = gritHeard ? noise.nextFloat() : 0.5f; // 0.5 is no noise
        const float y = modulation.mix (voiceSum, envSum, noiseUniform, mixSettings);
        left[i] = y;
        if (right != nullptr)
            right[i] = y;
    }

    run.endRun (s.cutoff);
}
} // namespace quorvex
