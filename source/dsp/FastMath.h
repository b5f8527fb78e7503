#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace quorvex
{
// 2^x for |x| <= 1000, within 3e-10 relative: x = n + f with n the nearest
// whole number and |f| <= 1/2, 2^f from a polynomial of the 7th degree
// fitted to it on [-1/2, 1/2] for the least largest relative error
// (2.32e-10; its constant term is 1, so 2^0 and every 2^n are exact), 2^n
// written straight into the exponent bits. n comes from adding 1.5 * 2^52,
// which leaves x rounded to a whole number in the low bits, with no branch
// or conversion. A NaN gives a NaN. Callers guarantee the range.
inline double exp2InRange (double x) noexcept
{
    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52
    const double shifted = x + roundingShift;
    const double n = shifted - roundingShift;
    const double f = x - n;
    constexpr double c1 = 0.69314718381687745, c2 = 0.24022650920782543, c3 = 0.055504003752856766,
                     c4 = 0.0096180569194079819, c5 = 0.0013341951025972007, c6 = 0.00015461367635271104,
                     c7 = 1.3359826538510051e-05;
    // As two halves, (1 + c1 f + c2 f^2 + c3 f^3) + f^4 (c4 + ... + c7 f^3),
    // each in Horner's form: the halves run side by side, which shortens the
    // one chain of seven to one of four, at two more operations.
    const double f2 = f * f;
    const double low = 1.0 + f * (c1 + f * (c2 + f * c3));
    const double high = c4 + f * (c5 + f * (c6 + f * c7));
    const double p = low + (f2 * f2) * high;
    uint64_t whole;
    std::memcpy (&whole, &shifted, sizeof whole);
    const uint64_t bits = (whole + 1023u) << 52; // the low bits hold n
    double scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return p * scale;
}

// 10^(dB / 20) through exp2InRange, for the filter's resonance gains, which
// move with the accent on every sample of an accented note: the library's
// pow costs several times more where it works in long double (mingw-w64,
// the Windows build). Within 3e-10 relative for |dB| up to several
// thousand; 0 dB gives exactly 1.
inline double gainOfDecibels (double dB) noexcept
{
    constexpr double log2Of10Over20 = 3.3219280948873623 / 20.0;
    return exp2InRange (dB * log2Of10Over20);
}

// tanh(k x) from a single exponential. The library's tanh goes through expm1
// and costs several times more; this one is within 2e-10 of it, far below
// what the waveshapers keep. Beyond +-20 the result is exactly +-1 in
// double, so the argument is clamped there (no branch, so a loop over voices
// vectorises). A constant k folds into the exponent's scale; a NaN stays a
// NaN so the stages' guards still see it.
inline double tanhViaExp (double x, double k = 1.0) noexcept
{
    constexpr double twoLog2e = 2.88539008177792681472; // 2 / ln 2
    constexpr double limit = 20.0 * twoLog2e;
    const double scaled = x * (k * twoLog2e);
    const double below = scaled > limit ? limit : scaled;
    const double e = exp2InRange (below < -limit ? -limit : below);
    return (e - 1.0) / (e + 1.0);
}

// tan(x) as numerator / denominator, from the [7/6] Pade approximant
// x (135135 - 17325 x^2 + 378 x^4 - x^6) / (135135 - 62370 x^2 + 3150 x^4 - 28 x^6).
// For the bilinear prewarp of frequencies up to 0.45 times the sample rate,
// x in [0, 0.45 pi], the quotient is within 4e-9 relative of tan (the error
// grows toward the top of the range); the
// filters divide once for what they need of it.
struct TanRatio
{
    double numerator;
    double denominator;
};

inline TanRatio tanRatio (double x) noexcept
{
    const double z = x * x;
    return { x * (((-z + 378.0) * z - 17325.0) * z + 135135.0), ((-28.0 * z + 3150.0) * z - 62370.0) * z + 135135.0 };
}

// The gain of a trapezoidal one-pole stage tuned to x = pi f / fs:
// G = g / (1 + g) with g = tan(x), x in [0, 0.45 pi], in one division,
// within 4e-9 relative.
inline double onePoleGain (double x) noexcept
{
    const TanRatio t = tanRatio (x);
    return t.numerator / (t.denominator + t.numerator);
}
} // namespace quorvex
