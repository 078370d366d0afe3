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

// 1/sqrt(x) for positive normal x, to a few units in the last place: a first guess from the
// bits, then three Newton steps. Multiplies and adds only, so that it shares no slow unit with
// the divisions and square roots around it.
inline float reciprocalSqrt(float x)
{
    float y = std::bit_cast<float>(0x5f375a86u - (std::bit_cast<std::uint32_t>(x) >> 1));
    const float half = 0.5f * x;
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    return y;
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

// 2^x. Below -126 (and for -inf or NaN) the result is 0; above 127 it saturates at 2^127.
inline float exp2(float x)
{
    const bool tiny = !(x > -126.0f);
    float c = x < 127.0f ? x : 127.0f;
    c = c > -126.0f ? c : -126.0f;
    const float n = roundNearest(c);
    const float f = c - n; // exact, in [-0.5, 0.5]
    float y = 1.535336188319500e-4f;
    y = y * f + 1.339887440266574e-3f;
    y = y * f + 9.618437357674640e-3f;
    y = y * f + 5.550332471162809e-2f;
    y = y * f + 2.402264791363012e-1f;
    y = y * f + 6.931472028550421e-1f;
    y = y * f + 1.0f;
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

// atan(ay / ax) in [0, pi/2] for ay, ax >= 0 (0 when both are 0): the quotient of the smaller by
// the larger, then one polynomial in its square over the whole of [0, 1], a few more
// multiply-adds than reducing the quotient further but no more selects.
inline float firstQuadrant(float ay, float ax)
{
    const bool steep = ay > ax;
    const float hi = steep ? ay : ax;
    const float lo = steep ? ax : ay;
    const float t = lo / (hi > 0 ? hi : 1.0f);
    const float z = t * t;
    float a = 2.7662835283182277e-3f;
    a = a * z - 1.5731249223588546e-2f;
    a = a * z + 4.213762374570251e-2f;
    a = a * z - 7.456854838521723e-2f;
    a = a * z + 1.0618370642479312e-1f;
    a = a * z - 1.419779779540799e-1f;
    a = a * z + 1.999187202926431e-1f;
    a = a * z - 3.333303670929285e-1f;
    a = a * z + 9.999999817886558e-1f;
    a = a * t;
    return steep ? 1.57079632679489662f - a : a;
}

inline float absolute(float x)
{
    return x < 0 ? -x : x;
}

inline float withSignOf(float a, float y)
{
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) ^ (std::bit_cast<std::uint32_t>(y) & 0x80000000u));
}

} // namespace detail

// atan2(y, x) in radians for x >= 0 (the elevation of a point at horizontal distance x):
// atan2() without the quadrant arithmetic.
inline float atan2NonNegativeX(float y, float x)
{
    return detail::withSignOf(detail::firstQuadrant(detail::absolute(y), x), y);
}

// atan2(y, x) in radians, with the signs of zeros treated as the C library does. Branch-free.
inline float atan2(float y, float x)
{
    float a = detail::firstQuadrant(detail::absolute(y), detail::absolute(x));
    // The quadrant from the sign bits, by arithmetic, so that a loop-invariant argument does
    // not stop a loop from vectorising.
    const float xNegative = float(std::int32_t(std::bit_cast<std::uint32_t>(x) >> 31)); // 0 or 1
    a = a + xNegative * (3.14159265358979324f - 2.0f * a);
    return detail::withSignOf(a, y);
}

} // namespace orvane::fastmath
