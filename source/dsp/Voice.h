#pragma once

#include "Env.h"

#include <cmath>
#include <cstdint>

namespace quorvex
{
// One voice's complete state. Touched only by the audio thread.
struct Voice
{
    static constexpr double kRestingFreq = 65.41; // C2, where an unplayed voice sits

    double timeSinceOn = 1e9; // seconds since the last retrigger; drives the LFO delay
    Env ampEnv;
    Env modEnv;
    double glideFreq = kRestingFreq;
    double targetFreq = kRestingFreq;
    double glideCoef = 1.0; // per sample; 1 jumps
    double vcaGain = 0.0;
    double accentLevel = 0.0;
    float accentTarget = 0.0f;
    int32_t note = -1;
    bool active = false; // key down or step gate open
    int64_t age = 0;     // note counter at the last note-on

    void prepare() noexcept
    {
        glideFreq = kRestingFreq;
        targetFreq = kRestingFreq;
        active = false;
        note = -1;
    }

    // A voice that can be taken without cutting anything audible.
    bool isFree() const noexcept { return ! active && ampEnv.isIdle() && vcaGain < 1e-5; }

    // Rendered while held, while its envelope runs, or while its gain fades.
    bool isSounding() const noexcept { return active || ! ampEnv.isIdle() || vcaGain >= 1e-5; }

    // A glide that went non-finite or out of the audible range restarts at the note.
    void checkGlide() noexcept
    {
        if (! std::isfinite (glideFreq) || glideFreq < 8.0 || glideFreq > 8000.0)
            glideFreq = targetFreq;
    }
};
} // namespace quorvex
