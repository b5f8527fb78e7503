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

#include "VoiceEngineRun.h"

HWY_BEFORE_NAMESPACE();
namespace quorvex
{
namespace HWY_NAMESPACE
{
struct InstructionSet
{};
} // namespace HWY_NAMESPACE

template <>
__attribute__ ((flatten)) void
VoiceEngine::renderSamples<HWY_NAMESPACE::InstructionSet> (const BlockEvents& events, const SeqBanks& banks,
                                                           float* left, float* right, int from, int to) noexcept
{
    // Without grit the noise is not heard: no draw per sample; the generator
    // moves on by the draws owed before it is heard again, so raising grit
    // later continues the same noise.
    const bool gritHeard = mixSettings.gritAmplitude != 0.0;
    if (gritHeard && drawsOwed != 0)
    {
        skipRandomDraws (noise, drawsOwed);
        drawsOwed = 0;
    }

    // The samples in runs without events or a closing gate: the voices sit
    // in their lanes for a whole run.
    for (int start = from; start < to;)
    {
        while (nextEvent < events.size() && events[nextEvent].pos <= start)
            handleEvent (events[nextEvent++], banks);
        if (playback.gateClosesNow())
            releaseVoice (0);

        int end = nextEvent < events.size() ? std::min (events[nextEvent].pos, to) : to;
        end = static_cast<int> (std::min<int64_t> (end, int64_t { start } + playback.samplesUntilGateCloses()));
        if (bend.moving())
            end = std::min (end, start + PitchBend::kRunSamples);
        playback.passGateSamples (end - start - 1);

        voicesRendered = std::max (voicesRendered, voicesToRender);
        forEachModel ([&] (auto model) {
            constexpr int index = decltype (model)::value;
            if (index == voiceSettings.model)
                renderRun<index> (start, end, gritHeard, left, right);
        });
        start = end;
    }
    if (! gritHeard)
        drawsOwed += to - from;
}

namespace HWY_NAMESPACE
{
// Not noexcept: Highway's dispatch table holds plain function pointers,
// without noexcept in their type. renderSamples is noexcept.
void renderVoiceEngine (VoiceEngine& engine, const BlockEvents& events, const SeqBanks& banks, float* left,
                        float* right, int from, int to)
{
    engine.renderSamples<InstructionSet> (events, banks, left, right, from, to);
}
} // namespace HWY_NAMESPACE
} // namespace quorvex
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quorvex
{
HWY_EXPORT (renderVoiceEngine);

void VoiceEngine::render (const BlockEvents& events, const SeqBanks& banks, float* left, float* right, int from,
                          int to) noexcept
{
    HWY_DYNAMIC_DISPATCH (renderVoiceEngine) (*this, events, banks, left, right, from, to);
}

const char* VoiceEngine::instructionSet()
{
    // Highway's targets are ordered best first.
    const auto targets = hwy::SupportedAndGeneratedTargets();
    return targets.empty() ? "none" : hwy::TargetName (targets.front());
}
} // namespace quorvex
#endif
