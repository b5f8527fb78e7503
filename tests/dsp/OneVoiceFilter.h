#pragma once

#include <gtest/gtest.h>

#include <cmath>

// The side-by-side filters seen one voice at a time: lane 0, one sample per
// call, float in and out as a voice feeds it. It keeps its coefficients
// while the cutoff holds, as under the stepper.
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

// Lanes that keep their coefficients while cutoff, accent and settings hold
// (Retune::whenMoved) give exactly what lanes tuned on every sample give:
// through held and stepping cutoffs, a moving accent, a NaN cutoff, a change
// of settings, and a stretch where lane 0 runs alone (mono) while the other
// lanes hold cutoffs they were tuned for with the old settings.
template <class Lanes, class Settings>
void expectRetuningWhenMovedMatchesAlways (const Settings& before, const Settings& after)
{
    Lanes always, whenMoved;
    for (int n = 0; n < 400; ++n)
    {
        const Settings& s = n < 200 ? before : after;
        double x[4], cutoff[4], accent[4], out[4], outAlways[4];
        const double live[4] = { 1.0, 1.0, 1.0, 1.0 };
        for (int i = 0; i < 4; ++i)
        {
            x[i] = static_cast<float> (0.5 * std::sin (0.02 * (i + 1) * n));
            // Steps of 37 samples, lane by lane at other times; lanes 1 to 3
            // hold from sample 150 to 260, across the change and the mono stretch.
            const int held = n >= 150 && n < 260 && i > 0 ? 150 : n + 11 * i;
            cutoff[i] = 200.0 + 150.0 * i + 40.0 * (held / 37);
            accent[i] = n >= 50 && n < 90 ? 0.01 * (n - 50) : 0.25 * i;
        }
        if (n >= 300 && n < 310)
            cutoff[3] = std::nan ("");
        if (n >= 200 && n < 220)
        {
            // Lane 0 alone.
            always.updateResonance (0, accent[0], s);
            whenMoved.updateResonance (0, accent[0], s);
            const double a = always.processOne (0, x[0], cutoff[0], accent[0], s, quorvex::Retune::always);
            const double b = whenMoved.processOne (0, x[0], cutoff[0], accent[0], s, quorvex::Retune::whenMoved);
            ASSERT_EQ (a, b) << "lane 0 alone, sample " << n;
            continue;
        }
        for (int i = 0; i < 4; ++i)
        {
            always.updateResonance (i, accent[i], s);
            whenMoved.updateResonance (i, accent[i], s);
        }
        always.process (x, cutoff, accent, live, outAlways, 4, s, quorvex::Retune::always);
        whenMoved.process (x, cutoff, accent, live, out, 4, s, quorvex::Retune::whenMoved);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ (out[i], outAlways[i]) << "lane " << i << " sample " << n;
    }
}
