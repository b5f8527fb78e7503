#pragma once

#include "params/ParamSnapshot.h"

#include <array>
#include <cstdint>

namespace quorvex
{
inline constexpr int kNumControllers = 128;

// The channel-mode controllers the processor acts on itself.
inline constexpr int kAllSoundOff = 120;
inline constexpr int kResetAllControllers = 121;
inline constexpr int kAllNotesOff = 123;

// Whether a controller may drive a control: not bank select (0, 32), not
// data entry and the parameter-number controllers (6, 38, 96-101) that
// other messages are built from, not the channel-mode messages (120-127).
constexpr bool isBindableController (int controller) noexcept
{
    return controller >= 1 && controller < 120 && controller != 6 && controller != 32 && controller != 38
        && (controller < 96 || controller > 101);
}

// The controllers a keyboard sends without any set-up, after the General
// MIDI 2 sound controllers; the mod wheel opens the envelope's sweep of the
// cutoff, the other hand of an acid line beside the cutoff itself.
struct DefaultController
{
    int controller;
    const char* param;
};
inline constexpr DefaultController kDefaultControllers[] = {
    { 1, "vcf_env" },    // mod wheel: envelope modulation
    { 5, "porta" },      // portamento time
    { 71, "vcf_res" },   // timbre / harmonic intensity
    { 72, "env_r" },     // release time
    { 73, "env_a" },     // attack time
    { 74, "vcf_freq" },  // brightness
    { 75, "env_d" },     // decay time
    { 76, "lfo_rate" },  // vibrato rate
    { 77, "vco_mod" },   // vibrato depth
    { 78, "lfo_delay" }, // vibrato delay
};

// Which controller drives which control: the default map, with what the
// player learned on top. A learned binding replaces the default map for its
// controller and for its control; a forgotten control has no controller.
// Message thread only; the audio thread reads the table it publishes.
class ControllerMap
{
public:
    static constexpr int8_t kDefault = -2; // the default map decides
    static constexpr int8_t kNone = -1;    // forgotten: no controller

    ControllerMap() noexcept { reset(); }

    // The controller now drives param (a parameter's host index) and
    // nothing else; a control that had it learned goes back to the default.
    void learn (int param, int controller) noexcept;
    // param answers no controller any more.
    void forget (int param) noexcept;
    // Back to the default map.
    void reset() noexcept { learned.fill (kDefault); }

    bool anyLearned() const noexcept;
    // What the player set for param: kDefault, kNone or a controller.
    int learnedFor (int param) const noexcept { return learned[static_cast<size_t> (param)]; }
    // The controller that drives param, or -1.
    int controllerOf (int param) const noexcept;

    // The parameter each controller drives, or -1.
    using Table = std::array<int8_t, kNumControllers>;
    Table table() const noexcept;

private:
    std::array<int8_t, kNumParameters> learned {};
};

// A controller's value (0..127) as a parameter's normalised value (0..1):
// 0 gives the bottom of the range and 127 the top.
constexpr float controllerFraction (int value) noexcept { return static_cast<float> (value) / 127.0f; }
} // namespace quorvex

namespace quorvex
{
constexpr bool defaultControllersAreValid() noexcept
{
    for (const auto& d : kDefaultControllers)
        if (paramIndex (d.param) < 0 || ! isBindableController (d.controller))
            return false;
    return true;
}
static_assert (defaultControllersAreValid());
} // namespace quorvex
