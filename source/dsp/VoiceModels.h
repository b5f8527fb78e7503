#pragma once

#include "CalibrationTables.h"
#include "params/ParameterTable.h"

#include <cstddef>
#include <type_traits>
#include <utility>

// What makes each voice model itself, one record per model in the order of
// kModelNames. The kernels, the voice engine and the editor read these
// records instead of comparing model numbers; a new model is a new record
// (and its calibration tables, filter and skin).

namespace quorvex
{
// The filter a model's voices run through (FilterBank.h maps each to its type).
enum class FilterKind
{
    ladder202,       // four-pole ladder with saturating feedback
    threePole303,    // three poles, a resonance peak and bass loss, a 55 Hz high-pass
    threePoleVazarov // the same sections, voiced darker, without the high-pass
};

// How the pulse leaves the oscillator, after the saw's leak is added.
enum class PulseShape
{
    inverted, // polarity flipped
    plain,
    shaped303 // rounded by the pulse shaper, before the leak
};

// Which artwork the editor draws for the model.
enum class Skin
{
    mc202,
    vazarov,
    tb303
};

// Bits of VoiceModel::sectionToggles: the collapsible panel sections, in the
// order of the section switches (`sec_lfo` ... `sec_env`).
namespace section
{
inline constexpr unsigned lfo = 1u << 0, vco = 1u << 1, mixer = 1u << 2, vcf = 1u << 3, vca = 1u << 4, env = 1u << 5;
inline constexpr unsigned all = lfo | vco | mixer | vcf | vca | env;
} // namespace section

struct VoiceModel
{
    const char* name;
    FilterKind filter;

    // Sources.
    PulseShape pulse;
    bool hasSub;
    // The `bb_*` controls: the triangle and drive on the oscillators, the
    // distortion after the filter and the cutoff stepper. Elsewhere they read 0.
    bool hasBbControls;

    // Cutoff: the `vcf_freq` taper (Hz at 0..10) and the `vcf_env` depth in
    // octaves; whether the LFO and key follow reach the filter at all.
    const float (*cutoffTaperHz)[11];
    const float (*envModOctaves)[5];
    bool filterLfoAndKeyFollow;

    // Envelopes: own curves give the modulation envelope a snap attack below
    // `env_a` 0.05 and both a decay from decayShortest to decayLongest
    // seconds, geometric over `env_d`.
    bool ownEnvelopeCurves;
    double decayShortest, decayLongest;

    // VCA and output.
    double vcaAccentFactor; // how strongly accent lifts the gain
    double trim;            // output trim of the voice
    double slideTime;       // glide of a sequencer slide, seconds

    // Panel sections that collapse (0: the model has none). A closed section
    // takes its controls out of play; closing the VCO fixes the pulse duty
    // where the model says so.
    unsigned sectionToggles;
    bool closedVcoFixesDuty;

    Skin skin;

    constexpr bool hasSections() const noexcept { return sectionToggles != 0; }
    constexpr bool hasSection (unsigned bit) const noexcept { return (sectionToggles & bit) != 0; }
};

// Laid out by hand: one field a line, in the order of VoiceModel.
// clang-format off
inline constexpr VoiceModel kVoiceModels[] = {
    { "MC-202",
      FilterKind::ladder202,
      PulseShape::inverted,
      /* hasSub */ true,
      /* hasBbControls */ false,
      &quorvexdata::cutoffTaperHz,
      &quorvexdata::envModOct,
      /* filterLfoAndKeyFollow */ true,
      /* ownEnvelopeCurves */ false, 0.0, 0.0,
      /* vcaAccentFactor */ 0.6,
      /* trim */ 1.35,
      /* slideTime */ 0.06,
      /* sectionToggles */ 0,
      /* closedVcoFixesDuty */ false,
      Skin::mc202 },
    { "Vazarov",
      FilterKind::threePoleVazarov,
      PulseShape::plain,
      /* hasSub */ false,
      /* hasBbControls */ true,
      &quorvexdata::taperBB,
      &quorvexdata::envModOctBB,
      /* filterLfoAndKeyFollow */ false,
      /* ownEnvelopeCurves */ true, 0.15, 1.5,
      /* vcaAccentFactor */ 0.2,
      /* trim */ 0.66,
      /* slideTime */ 0.12,
      /* sectionToggles */ section::lfo | section::vco | section::vca | section::env,
      /* closedVcoFixesDuty */ false,
      Skin::vazarov },
    { "TB-303",
      FilterKind::threePole303,
      PulseShape::shaped303,
      /* hasSub */ true,
      /* hasBbControls */ false,
      &quorvexdata::taper303,
      &quorvexdata::envModOct303,
      /* filterLfoAndKeyFollow */ true,
      /* ownEnvelopeCurves */ true, 0.2, 2.0,
      /* vcaAccentFactor */ 0.35,
      /* trim */ 1.2,
      /* slideTime */ 0.11,
      /* sectionToggles */ section::all,
      /* closedVcoFixesDuty */ true,
      Skin::tb303 },
};
// clang-format on
static_assert (std::size (kVoiceModels) == kNumModels, "one record per name in kModelNames");

constexpr bool recordsFollowTheNames() noexcept
{
    for (int m = 0; m < kNumModels; ++m)
    {
        const char *a = kVoiceModels[m].name, *b = kModelNames[m];
        while (*a != '\0' && *a == *b)
            ++a, ++b;
        if (*a != *b)
            return false;
    }
    return true;
}
static_assert (recordsFollowTheNames(), "records in the order of kModelNames");

// The record of a model index, clamped to the models there are.
constexpr const VoiceModel& voiceModel (int index) noexcept
{
    return kVoiceModels[index < 0 ? 0 : (index >= kNumModels ? kNumModels - 1 : index)];
}

// Calls visit once per model with its index as a compile-time constant
// (std::integral_constant), so that code can be compiled per model.
template <class Visit, int... M>
constexpr void visitModels (Visit& visit, std::integer_sequence<int, M...>)
{
    (visit (std::integral_constant<int, M> {}), ...);
}
template <class Visit>
constexpr void forEachModel (Visit&& visit)
{
    visitModels (visit, std::make_integer_sequence<int, kNumModels> {});
}
} // namespace quorvex
