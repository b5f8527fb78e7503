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
        for (int n = 0; n < voicesToRender; ++n)
        {
            auto& v = voices[static_cast<size_t> (n)];
            if (! v.isSounding())
                continue;
            double envLevel = 0.0;
            voiceSum += v.renderSample (voiceSettings, lfo, modulation.cutoffSmoothed, envLevel);
            envSum += envLevel;
        }

        // The noise generator advances every sample, grit or not.
        const float y = modulation.mix (voiceSum, envSum, noise.nextFloat(), mixSettings);
        left[i] = y;
        if (right != nullptr)
            right[i] = y;
    }
}

namespace HWY_NAMESPACE
{
// Not noexcept: the dispatch table's function type has no exception
// specification. renderSamples is noexcept.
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
