#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace quorvex
{
// 2^x within 3e-10 relative for |x| <= 1000 (the library's exp2 elsewhere,
// NaN included): x = n + f with n whole and |f| <= 1/2, 2^f from its Taylor
// series to the 8th power (the first term left out is below 2.1e-10), 2^n
// written straight into the exponent bits. About half the instructions of
// the library's exp2, which the per-sample cutoff, vibrato and tanh use.
inline double fastExp2 (double x) noexcept
{
    if (! (x >= -1000.0 && x <= 1000.0))
        return std::exp2 (x);
    const auto n = static_cast<int64_t> (x + (x >= 0.0 ? 0.5 : -0.5));
    const double f = x - static_cast<double> (n);
    // (ln 2)^k / k!
    constexpr double c1 = 0.69314718055994530942, c2 = 0.24022650695910071233, c3 = 0.05550410866482157995,
                     c4 = 0.00961812910762847716, c5 = 0.00133335581464284434, c6 = 1.5403530393381609954e-4,
                     c7 = 1.5252733804059840280e-5, c8 = 1.3215486790144309488e-6;
    const double p = 1.0 + f * (c1 + f * (c2 + f * (c3 + f * (c4 + f * (c5 + f * (c6 + f * (c7 + f * c8)))))));
    const uint64_t bits = static_cast<uint64_t> (n + 1023) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return p * scale;
}

// tanh from a single exponential. The library's tanh goes through expm1 and
// costs several times more; this one is within 2e-10 of it, far below what
// the waveshapers keep. Saturates before the exponential overflows; a NaN
// stays a NaN so the stages' guards still see it.
inline double tanhViaExp (double x) noexcept
{
    if (x > 20.0)
        return 1.0;
    if (x < -20.0)
        return -1.0;
    constexpr double twoLog2e = 2.88539008177792681472; // 2 / ln 2
    const double e = fastExp2 (twoLog2e * x);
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
