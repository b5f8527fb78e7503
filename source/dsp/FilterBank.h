#pragma once

#include "Filter202.h"
#include "Filter303.h"
#include "Lanes.h"
#include "VoiceModels.h"
#include "params/ParamSnapshot.h"

#include <type_traits>
#include <utility>

// The filters of the voices' lanes: the contract every filter keeps, and
// the one mapping from a model's FilterKind to its filter type.
//
// A lanes filter F, for N lanes:
//   F::Settings                       the block's settings, a plain record
//   F::makeSettings (snapshot, rate)  once per block, from the section-switched snapshot
//   process (x, cutoff, accent, live, out, n, settings, retune)
//                                     one sample of lanes [0, n); a lane whose live value
//                                     is 0 keeps its states and gives 0
//   processOne (i, x, cutoff, accent, settings, retune)
//                                     lane i alone (one voice), returns its output
//   updateResonance (i, accent, settings)
//                                     whenever lane i's accent may have moved
//   sanitize (i)                      once per block: states that ran away reset
//   clear (i)                         the states a restart and a non-finite voice output zero
//   clearAll (i)                      every state of lane i (all sound off)
// Every member is noexcept and real-time safe; a filter may leave inputs it
// has no use for unread.

namespace quorvex
{
template <class F, class = void>
struct IsLanesFilter : std::false_type
{};

template <class F>
struct IsLanesFilter<
    F,
    std::void_t<typename F::Settings, decltype (F::makeSettings (std::declval<const ParamSnapshot&>(), 0.0)),
                decltype (std::declval<F&>().process (std::declval<const double*>(), std::declval<const double*>(),
                                                      std::declval<const double*>(), std::declval<const double*>(),
                                                      std::declval<double*>(), 0,
                                                      std::declval<const typename F::Settings&>(), Retune::always)),
                decltype (std::declval<F&>().updateResonance (0, 0.0, std::declval<const typename F::Settings&>())),
                decltype (std::declval<F&>().sanitize (0)), decltype (std::declval<F&>().clear (0)),
                decltype (std::declval<F&>().clearAll (0))>>
    : std::bool_constant<
          std::is_same_v<decltype (std::declval<F&>().processOne (0, 0.0, 0.0, 0.0, std::declval<const typename F::Settings&>(), Retune::always)), double>&& noexcept (
              F::makeSettings (
                  std::declval<const ParamSnapshot&>(),
                  0.0))&& noexcept (std::declval<F&>()
                                        .processOne (
                                            0, 0.0,
                                            0.0, 0.0, std::declval<const typename F::Settings&>(),
                                            Retune::
                                                always))&& noexcept (std::declval<F&>()
                                                                         .sanitize (
                                                                             0))&& noexcept (std::declval<F&>()
                                                                                                 .clear (
                                                                                                     0))&& noexcept (std::declval<F&>()
                                                                                                                         .clearAll (
                                                                                                                             0))>
{};

// The filters' settings for one block: the model's filter's, and the other
// filter's for nothing but a switch of model inside the block.
struct FilterSettings
{
    Filter202Settings ladder202;
    Filter303Settings threePole;
};

// The settings of a kind's filter.
template <FilterKind kind>
const auto& filterSettings (const FilterSettings& s) noexcept
{
    if constexpr (kind == FilterKind::ladder202)
        return s.ladder202;
    else
        return s.threePole;
}

// Once per block, for the model's filter.
inline FilterSettings makeFilterSettings (FilterKind kind, const ParamSnapshot& p, double sampleRate) noexcept
{
    FilterSettings s;
    s.ladder202 = makeFilter202Settings (p, sampleRate);
    s.threePole = kind == FilterKind::threePoleVazarov ? makeFilter303Settings<VoicingVazarov> (p, sampleRate)
                                                       : makeFilter303Settings<Voicing303> (p, sampleRate);
    return s;
}

// Every filter's states for N lanes, and each FilterKind's filter on them.
template <int N>
struct FilterBank
{
    Filter202Lanes<N> ladders;
    ThreePoleLanes<N> threePoles; // both voicings' states: a switch between them continues

    // The filter of a kind, and its settings from the block's.
    template <FilterKind kind>
    decltype (auto) of() noexcept
    {
        if constexpr (kind == FilterKind::ladder202)
            return (ladders);
        else if constexpr (kind == FilterKind::threePole303)
            return ThreePoleFilter<N, Voicing303> { threePoles };
        else
            return ThreePoleFilter<N, VoicingVazarov> { threePoles };
    }
    // Lane i of every filter.
    void sanitize (int i) noexcept
    {
        eachKind ([i] (auto&& f) { f.sanitize (i); });
    }
    void clear (int i) noexcept
    {
        eachKind ([i] (auto&& f) { f.clear (i); });
    }
    void clearAll (int i) noexcept
    {
        eachKind ([i] (auto&& f) { f.clearAll (i); });
    }

private:
    template <class Visit>
    void eachKind (Visit&& visit) noexcept
    {
        visit (of<FilterKind::ladder202>());
        visit (of<FilterKind::threePole303>()); // the states both voicings share
    }
};

static_assert (IsLanesFilter<Filter202Lanes<kVoiceLanes>>::value);
static_assert (IsLanesFilter<ThreePoleFilter<kVoiceLanes, Voicing303>>::value);
static_assert (IsLanesFilter<ThreePoleFilter<kVoiceLanes, VoicingVazarov>>::value);
} // namespace quorvex
