#pragma once

#include <cmath>

namespace quorvex
{
// tanh from a single exp. The library's tanh goes through expm1 and costs
// several times more; this one agrees with it to within a few units in the
// last place of a float, which is all the waveshapers keep. Saturates before
// exp overflows; a NaN stays a NaN so the stages' guards still see it.
inline double tanhViaExp (double x) noexcept
{
    if (x > 20.0)
        return 1.0;
    if (x < -20.0)
        return -1.0;
    const double e = std::exp (2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

inline float tanhViaExp (float x) noexcept
{
    return static_cast<float> (tanhViaExp (static_cast<double> (x)));
}

// tan of the last argument, kept: a pole pinned at its limit (the "Vazarov"
// third pole nearly always is) costs nothing per sample.
struct CachedTan
{
    double argument = std::nan ("");
    double value = 0.0;

    double operator() (double x) noexcept
    {
        if (x != argument)
        {
            argument = x;
            value = std::tan (x);
        }
        return value;
    }
};
} // namespace quorvex
