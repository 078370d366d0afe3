#pragma once
// Float exponential, natural and base-10 logarithms and two-argument arctangent written without
// branches or library calls, so that loops over many values that use them (the coverage
// estimate's cells, the compressor's gain curve) vectorise. Each is within about one unit in the
// last place of the exact result over the ranges those callers feed them. Any thread.

#include <bit>
#include <cstdint>
#include <limits>

namespace orvane::fastmath {

// Nearest integer (ties to even) for |x| < 2^22, as a float.
inline float roundNearest(float x)
{
    constexpr float magic = 12582912.0f; // 1.5 * 2^23
    const float big = x + magic;
    return big - magic;
}

// e^x. Below about -87.3 (and for -inf or NaN) the result is 0; above 88 it saturates at e^88.
inline float exp(float x)
{
    const bool tiny = !(x > -87.33654f);
    float c = x < 88.0f ? x : 88.0f;
    c = c > -87.33654f ? c : -87.33654f;
    const float n = roundNearest(c * 1.44269504088896341f);
    float r = c - n * 0.693359375f;
    r = r - n * -2.12194440e-4f;
    const float z = r * r;
    float y = 1.9875691500e-4f;
    y = y * r + 1.3981999507e-3f;
    y = y * r + 8.3334519073e-3f;
    y = y * r + 4.1665795894e-2f;
    y = y * r + 1.6666665459e-1f;
    y = y * r + 5.0000001201e-1f;
    y = y * z + r + 1.0f;
    const std::int32_t e = static_cast<std::int32_t>(n) + 127;
    const float scale = std::bit_cast<float>(static_cast<std::uint32_t>(e) << 23);
    const float result = y * scale;
    return tiny ? 0.0f : result;
}

namespace detail {

// The natural logarithm's polynomial on the mantissa of a normal float `x`, whose exponent
// field is read less `shift`.
inline float lnNormal(float x, std::int32_t shift)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    std::int32_t e = static_cast<std::int32_t>((bits >> 23) & 0xffu) - 126 - shift;
    float m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f000000u); // [0.5, 1)
    const bool low = m < 0.707106781186547524f;
    e -= low ? 1 : 0;
    m = low ? m + m : m;
    m = m - 1.0f;
    const float z = m * m;
    float y = 7.0376836292e-2f;
    y = y * m - 1.1514610310e-1f;
    y = y * m + 1.1676998740e-1f;
    y = y * m - 1.2420140846e-1f;
    y = y * m + 1.4249322787e-1f;
    y = y * m - 1.6668057665e-1f;
    y = y * m + 2.0000714765e-1f;
    y = y * m - 2.4999993993e-1f;
    y = y * m + 3.3333331174e-1f;
    y = y * m * z;
    const float fe = static_cast<float>(e);
    y = y + fe * -2.12194440e-4f;
    y = y - 0.5f * z;
    return m + y + fe * 0.693359375f;
}

inline float log10Normal(float x, std::int32_t shift)
{
    return lnNormal(x, shift) * 0.434294481903251828f;
}

} // namespace detail

// ln(x) for the positive normal floats and +inf (the compressor's envelopes, which it keeps away
// from 0): no special cases but +inf.
inline float ln(float x)
{
    const float result = detail::lnNormal(x, 0);
    return x == std::numeric_limits<float>::infinity() ? x : result;
}

// log10(x): -inf for 0, NaN for negative numbers and NaN, +inf for +inf.
inline float log10(float x)
{
    // Subnormal inputs are scaled into the normal range first.
    const bool subnormal = x < std::numeric_limits<float>::min();
    const float xs = subnormal ? x * 8388608.0f : x; // 2^23
    float result = detail::log10Normal(xs, subnormal ? 23 : 0);
    result = x == 0.0f ? -std::numeric_limits<float>::infinity() : result;
    result = x == std::numeric_limits<float>::infinity() ? x : result;
    result = (x < 0.0f || x != x) ? std::numeric_limits<float>::quiet_NaN() : result;
    return result;
}

// log10(x) for x from 1 up to the largest float (the estimate's clamped distances): the value
// log10() gives, without its special cases.
inline float log10AtLeastOne(float x)
{
    return detail::log10Normal(x, 0);
}

namespace detail {

// atan2 in two halves around its one division: the ratio it divides, then the angle from the
// quotient. atan(lo / hi) = pi/4 + atan((lo - hi) / (lo + hi)) brings the ratio down to at most
// tan(pi/8).
struct AtanRatio {
    float numerator;
    float denominator; // never 0
    bool upper;        // the ratio was reduced by pi/4
    bool steep;        // |y| > |x|
};

inline AtanRatio atanRatio(float y, float x)
{
    const float ax = x < 0 ? -x : x;
    const float ay = y < 0 ? -y : y;
    const float hi = ax > ay ? ax : ay;
    const float lo = ax > ay ? ay : ax;
    const bool upper = lo > 0.414213562373095f * hi;
    return AtanRatio{upper ? lo - hi : lo, upper ? lo + hi : (hi > 0 ? hi : 1.0f), upper, ay > ax};
}

// atan(lo / hi) in [0, pi/2] from the quotient of the ratio.
inline float firstQuadrant(float t, const AtanRatio& r)
{
    const float z = t * t;
    float a = 8.05374449538e-2f;
    a = a * z - 1.38776856032e-1f;
    a = a * z + 1.99777106478e-1f;
    a = a * z - 3.33329491539e-1f;
    a = a * z * t + t;
    a = r.upper ? a + 0.785398163397448f : a;
    return r.steep ? 1.57079632679489662f - a : a;
}

inline float atanOfQuotient(float t, const AtanRatio& r, float y, float x)
{
    float a = firstQuadrant(t, r);
    // The quadrant from the sign bits, by arithmetic, so that a loop-invariant argument does
    // not stop a loop from vectorising.
    const float xNegative = float(std::int32_t(std::bit_cast<std::uint32_t>(x) >> 31)); // 0 or 1
    a = a + xNegative * (3.14159265358979324f - 2.0f * a);
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) ^ (std::bit_cast<std::uint32_t>(y) & 0x80000000u));
}

} // namespace detail

// atan2(y, x) in radians for x >= 0 (the elevation of a point at horizontal distance x):
// atan2() without the quadrant arithmetic.
inline float atan2NonNegativeX(float y, float x)
{
    const detail::AtanRatio r = detail::atanRatio(y, x);
    const float a = detail::firstQuadrant(r.numerator / r.denominator, r);
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) ^ (std::bit_cast<std::uint32_t>(y) & 0x80000000u));
}

// atan2(y, x) in radians, with the signs of zeros treated as the C library does. Branch-free:
// both halves of the range reduction run for every argument.
inline float atan2(float y, float x)
{
    const detail::AtanRatio r = detail::atanRatio(y, x);
    return detail::atanOfQuotient(r.numerator / r.denominator, r, y, x);
}

} // namespace orvane::fastmath
