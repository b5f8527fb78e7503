// The voice engine's sample loop, compiled once for every instruction set
// Highway targets on this platform (this file is included again for each)
// and dispatched at run time, so one binary uses AVX2 and FMA, or AVX-512,
// where the processor has them and runs on any x86-64.
//
// The loop is flattened: the voices' inline DSP is compiled into each copy
// with that copy's instruction set.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VoiceEngineRender.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "VoiceEngine.h"

HWY_BEFORE_NAMESPACE();
namespace quorvex
{
namespace HWY_NAMESPACE
{
struct InstructionSet
{
};
} // namespace HWY_NAMESPACE

template <>
__attribute__ ((flatten)) void VoiceEngine::renderSamples<HWY_NAMESPACE::InstructionSet> (
    const BlockEvents& events, const SeqBanks& banks, float* left, float* right, int numSamples) noexcept
{
    // Without grit the noise is not heard: no draw per sample; the generator
    // moves on by the block's draws at the end, so raising grit later
    // continues the same noise.
    const bool gritHeard = mixSettings.gritAmplitude != 0.0;

    int nextEvent = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        while (nextEvent < events.size() && events[nextEvent].pos <= i)
            handleEvent (events[nextEvent++], banks);

        if (playback.gateClosesNow())
            releaseVoice (0);

        const double lfo = modulation.advance (voiceSettings.lfo, voiceSettings.cutoff);

        float voiceSum = 0.0f;
        double envSum = 0.0;
        // A voice's VCA after its filter; a non-finite result clears the
        // voice's filter lane.
        const auto finishVoice = [&] (int n, double filtered, double ampLevel) {
            const auto out =
                voices[static_cast<size_t> (n)].renderAfterFilter (static_cast<float> (filtered), ampLevel, voiceSettings);
            if (out.nonFinite)
            {
                ladders.clear (n);
                lowpasses.clearLowpass (n);
            }
            voiceSum += out.output;
            envSum += normaliserLevel (ampLevel);
        };

        if (voicesToRender <= 1)
        {
            // One voice (mono): straight through its filter lane.
            auto& v = voices[0];
            if (voicesToRender == 1 && v.isSounding())
            {
                const auto in = v.renderUpToFilter (voiceSettings, lfo, modulation.cutoffSmoothed);
                const double mix = static_cast<double> (in.mix);
                const double filtered =
                    voiceSettings.model == kModel202
                        ? ladders.processOne (0, mix, in.cutoff, v.accentLevel, voiceSettings.filter202)
                        : lowpasses.processOne (0, mix, in.cutoff, v.accentLevel, voiceSettings.filter303);
                finishVoice (0, filtered, in.ampLevel);
            }
        }
        else
        {
            // Up to the filter voice by voice; the filters of all lanes side
            // by side in whole vectors; then each voice's VCA.
            alignas (64) double mix[kVoiceLanes];
            alignas (64) double cutoff[kVoiceLanes];
            alignas (64) double accent[kVoiceLanes];
            alignas (64) double amp[kVoiceLanes];
            alignas (64) double live[kVoiceLanes]; // 1 for a voice that sounds, else 0
            alignas (64) double filtered[kVoiceLanes];
            for (int n = 0; n < kVoiceLanes; ++n)
            {
                auto* v = n < voicesToRender ? &voices[static_cast<size_t> (n)] : nullptr;
                if (v != nullptr && v->isSounding())
                {
                    const auto in = v->renderUpToFilter (voiceSettings, lfo, modulation.cutoffSmoothed);
                    mix[n] = static_cast<double> (in.mix);
                    cutoff[n] = in.cutoff;
                    accent[n] = v->accentLevel;
                    amp[n] = in.ampLevel;
                    live[n] = 1.0;
                }
                else
                {
                    mix[n] = 0.0;
                    cutoff[n] = 1000.0;
                    accent[n] = 0.0;
                    amp[n] = 0.0;
                    live[n] = 0.0;
                }
            }

            if (voiceSettings.model == kModel202)
                ladders.process (mix, cutoff, accent, live, filtered, kVoiceLanes, voiceSettings.filter202);
            else
                lowpasses.process (mix, cutoff, accent, live, filtered, kVoiceLanes, voiceSettings.filter303);

            for (int n = 0; n < voicesToRender; ++n)
                if (live[n] != 0.0)
                    finishVoice (n, filtered[n], amp[n]);
        }

        const float noiseUniform = gritHeard ? noise.nextFloat() : 0.5f; // 0.5 is no noise
        const float y = modulation.mix (voiceSum, envSum, noiseUniform, mixSettings);
        left[i] = y;
        if (right != nullptr)
            right[i] = y;
    }
    if (! gritHeard)
        skipRandomDraws (noise, numSamples);
}

namespace HWY_NAMESPACE
{
// Not noexcept: Highway's dispatch table holds plain function pointers,
// without noexcept in their type. renderSamples is noexcept.
void renderVoiceEngine (VoiceEngine& engine, const BlockEvents& events, const SeqBanks& banks, float* left,
                        float* right, int numSamples)
{
    engine.renderSamples<InstructionSet> (events, banks, left, right, numSamples);
}
} // namespace HWY_NAMESPACE
} // namespace quorvex
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quorvex
{
HWY_EXPORT (renderVoiceEngine);

void VoiceEngine::render (const BlockEvents& events, const SeqBanks& banks, float* left, float* right,
                          int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (renderVoiceEngine) (*this, events, banks, left, right, numSamples);
}
} // namespace quorvex
#endif
