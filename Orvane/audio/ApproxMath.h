#pragma once
// Single-precision natural logarithm and exponential written as plain arithmetic (no calls, no
// tables), so a loop over many values becomes vector instructions where the library's
// functions are one call a value. Within one unit in the last place of the exact result over
// the normal floats (log) and over [-87, 88] (exp); log(+inf) is +inf, exp of anything below
// -87 is 0. Not for NaN or values <= 0 (log) or NaN (exp): callers pass those by.
// Any thread; nothing here allocates.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace orvane::approx {

[[gnu::always_inline]] inline float log(float v)
{
    // v = m × 2^k with m in [sqrt(1/2), sqrt(2)); log(m) from a polynomial in m - 1.
    const auto bits = std::bit_cast<std::uint32_t>(v);
    const bool low = (bits & 0x007fffffu) < 0x003504f3u; // m below sqrt(1/2) once in [0.5, 1)
    const int k = int((bits >> 23) & 0xff) - 126 - (low ? 1 : 0);
    float m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f000000u); // [0.5, 1)
    m = (low ? m + m : m) - 1.0f;
    const float z = m * m;
    float p = 7.0376836292e-2f;
    p = p * m - 1.1514610310e-1f;
    p = p * m + 1.1676998740e-1f;
    p = p * m - 1.2420140846e-1f;
    p = p * m + 1.4249322787e-1f;
    p = p * m - 1.6668057665e-1f;
    p = p * m + 2.0000714765e-1f;
    p = p * m - 2.4999993993e-1f;
    p = p * m + 3.3333331174e-1f;
    const float fk = float(k);
    float y = p * m * z;
    y += -2.12194440e-4f * fk;
    y += -0.5f * z;
    const float result = m + y + 0.693359375f * fk;
    return v == INFINITY ? v : result;
}

[[gnu::always_inline]] inline float exp(float v)
{
    // v = n ln 2 + r with |r| <= ln 2 / 2; exp(r) from a polynomial, 2^n from the exponent bits.
    float clamped = v < 88.0f ? v : 88.0f;
    clamped = clamped > -87.0f ? clamped : -87.0f;
    // The nearest whole number (ties to even): adding 1.5 × 2^23 leaves no fraction bits.
    const float fn = (clamped * 1.44269504088896341f + 12582912.0f) - 12582912.0f;
    const int n = int(fn);
    float r = clamped - fn * 0.693359375f;
    r = r - fn * -2.12194440e-4f;
    const float z = r * r;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const float er = p * z + r + 1.0f;
    const float result = er * std::bit_cast<float>(std::uint32_t(n + 127) << 23);
    return v < -87.0f ? 0.0f : result;
}

} // namespace orvane::approx
