#pragma once

#include <gtest/gtest.h>

#include <cmath>

// The side-by-side filters seen one voice at a time: lane 0, one sample per
// call, float in and out as a voice feeds it. It asks to keep its
// coefficients while the cutoff holds, as the stepper does.
template <class Lanes, class Settings>
struct OneVoiceFilter : Lanes
{
    using Lanes::process;
    float process (float x, double cutoff, double accentLevel, const Settings& s) noexcept
    {
        const double in = x, live = 1.0;
        double out = 0.0;
        Lanes::updateResonance (0, accentLevel, s);
        process (&in, &cutoff, &accentLevel, &live, &out, 1, s, quorvex::Retune::whenMoved);
        return static_cast<float> (out);
    }
};

// Steps four lanes for 300 samples with lane 2 quiet: the quiet lane gives 0
// and every other lane matches a one-voice filter fed the same input.
template <class Lanes, class OneVoice, class Settings>
void expectLanesMatchOneVoiceFilters (Lanes& lanes, OneVoice (&alone)[4], const Settings& s)
{
    const double live[4] = { 1.0, 1.0, 0.0, 1.0 };
    for (int n = 0; n < 300; ++n)
    {
        double x[4], cutoff[4], accent[4], out[4];
        for (int i = 0; i < 4; ++i)
        {
            x[i] = static_cast<float> (0.5 * std::sin (0.01 * (i + 1) * n)); // as a voice feeds it
            cutoff[i] = 300.0 * (i + 1) + n;
            accent[i] = 0.25 * i;
        }
        for (int i = 0; i < 4; ++i)
            if (live[i] != 0.0)
                lanes.updateResonance (i, accent[i], s);
        lanes.process (x, cutoff, accent, live, out, 4, s, quorvex::Retune::always);
        for (int i = 0; i < 4; ++i)
        {
            if (live[i] == 0.0)
            {
                ASSERT_EQ (out[i], 0.0) << "lane " << i << " sample " << n;
                continue;
            }
            const float expected = alone[i].process (static_cast<float> (x[i]), cutoff[i], accent[i], s);
            ASSERT_EQ (static_cast<float> (out[i]), expected) << "lane " << i << " sample " << n;
        }
    }
}
