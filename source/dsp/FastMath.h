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

// tan for the bilinear prewarp of a frequency below 0.45 times the sample
// rate, that is an argument in [0, 0.45 pi]: a rational approximation on
// [0, pi/4] (relative error below 1e-15) and tan(x) = 1 / tan(pi/2 - x)
// above. Twice as fast as the library's tan, which matters with up to five
// moving filter coefficients per voice and sample.
inline double tanPrewarp (double x) noexcept
{
    constexpr double quarterPi = 0.78539816339744830962;
    constexpr double halfPi = 1.57079632679489661923;
    const bool reflected = x > quarterPi;
    const double r = reflected ? halfPi - x : x;
    const double z = r * r;
    const double p = (-1.30936939181383777646e4 * z + 1.15351664838587416140e6) * z - 1.79565251976484877988e7;
    const double q = (((z + 1.36812963470692954678e4) * z - 1.32089234440210967447e6) * z + 2.50083801823357915839e7) * z
                     - 5.38695755929454629881e7;
    const double t = r + r * z * p / q;
    return reflected ? 1.0 / t : t;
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
            value = tanPrewarp (x);
        }
        return value;
    }
};
} // namespace quorvex
