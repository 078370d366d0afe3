#pragma once

// Biquad coefficients and magnitude response of the EQ filter kinds.
// Header-only, standard library only, callable from any thread (the render
// thread included: nothing here allocates).

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane::biquad {

enum class FilterKind { highPass, lowShelf, parametric, highShelf, lowPass };

inline constexpr double kDefaultSampleRate = 48000.0;
inline constexpr double kMinFrequencyHz = 10.0;
inline constexpr double kMaxFrequencyHz = 23900.0;
inline constexpr double kMinPassQ = 0.1;
inline constexpr double kMinBandwidthOctaves = 0.05;
inline constexpr double kMaxBandwidthOctaves = 5.0;
inline constexpr double kMagnitudeFloor = 1e-9;

// Not normalised: a0 is kept as computed.
struct Coefficients {
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;

    // The same filter with a0 divided out (a0 becomes 1), as a direct-form filter runs it.
    Coefficients normalized() const { return {b0 / a0, b1 / a0, b2 / a0, 1.0, a1 / a0, a2 / a0}; }

    bool operator==(const Coefficients&) const = default;
};

// e^{-iw} and e^{-2iw} of one frequency, computed once and shared by every band.
struct Phase {
    double c1 = 1, s1 = 0, c2 = 1, s2 = 0;
};

inline Phase phaseAt(double frequencyHz, double sampleRate = kDefaultSampleRate)
{
    const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    return {std::cos(w), std::sin(w), std::cos(2.0 * w), std::sin(2.0 * w)};
}

// Bandwidth in octaves of a parametric band of quality q: 1/q, limited to 0.05 ... 5 octaves.
// A q of 0 is the widest band; a negative q gives a negative 1/q and so the narrowest.
inline double parametricBandwidthOctaves(double q)
{
    if (q == 0.0 || std::isnan(q))
        return kMaxBandwidthOctaves;
    return std::clamp(1.0 / q, kMinBandwidthOctaves, kMaxBandwidthOctaves);
}

inline Coefficients coefficients(FilterKind kind, double frequencyHz, double gainDB, double q,
                                 double sampleRate = kDefaultSampleRate)
{
    double f = frequencyHz;
    if (!(f > kMinFrequencyHz))
        f = kMinFrequencyHz; // NaN lands here too
    if (f > kMaxFrequencyHz)
        f = kMaxFrequencyHz;
    const double w0 = 2.0 * std::numbers::pi * f / sampleRate;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    const double A = std::pow(10.0, gainDB / 40.0);

    Coefficients k;
    switch (kind) {
    case FilterKind::highPass:
    case FilterKind::lowPass: {
        const double alpha = s / (2.0 * std::max(q, kMinPassQ));
        const double sign = kind == FilterKind::highPass ? 1.0 : -1.0;
        k.b0 = (1.0 + sign * c) / 2.0;
        k.b1 = -sign * (1.0 + sign * c);
        k.b2 = k.b0;
        k.a0 = 1.0 + alpha;
        k.a1 = -2.0 * c;
        k.a2 = 1.0 - alpha;
        break;
    }
    case FilterKind::parametric: {
        const double bw = parametricBandwidthOctaves(q);
        const double alpha = s * std::sinh(std::numbers::ln2 / 2.0 * bw * w0 / s);
        k.b0 = 1.0 + alpha * A;
        k.b1 = -2.0 * c;
        k.b2 = 1.0 - alpha * A;
        k.a0 = 1.0 + alpha / A;
        k.a1 = -2.0 * c;
        k.a2 = 1.0 - alpha / A;
        break;
    }
    case FilterKind::lowShelf: {
        const double K = std::numbers::sqrt2 * std::sqrt(A) * s; // shelf slope 1
        k.b0 = A * ((A + 1) - (A - 1) * c + K);
        k.b1 = 2 * A * ((A - 1) - (A + 1) * c);
        k.b2 = A * ((A + 1) - (A - 1) * c - K);
        k.a0 = (A + 1) + (A - 1) * c + K;
        k.a1 = -2 * ((A - 1) + (A + 1) * c);
        k.a2 = (A + 1) + (A - 1) * c - K;
        break;
    }
    case FilterKind::highShelf: {
        const double K = std::numbers::sqrt2 * std::sqrt(A) * s;
        k.b0 = A * ((A + 1) + (A - 1) * c + K);
        k.b1 = -2 * A * ((A - 1) + (A + 1) * c);
        k.b2 = A * ((A + 1) + (A - 1) * c - K);
        k.a0 = (A + 1) - (A - 1) * c + K;
        k.a1 = 2 * ((A - 1) - (A + 1) * c);
        k.a2 = (A + 1) - (A - 1) * c - K;
        break;
    }
    }
    return k;
}

// |H| of the filter at the phase's frequency.
inline double magnitude(const Coefficients& k, const Phase& p)
{
    // |b0 + b1 e^{-iw} + b2 e^{-2iw}| / |a0 + a1 e^{-iw} + a2 e^{-2iw}|
    const double nr = k.b0 + k.b1 * p.c1 + k.b2 * p.c2;
    const double ni = -(k.b1 * p.s1 + k.b2 * p.s2);
    const double dr = k.a0 + k.a1 * p.c1 + k.a2 * p.c2;
    const double di = -(k.a1 * p.s1 + k.a2 * p.s2);
    return std::hypot(nr, ni) / std::hypot(dr, di);
}

// 20·log10 of |H|, floored so a zero of the response never gives -infinity.
inline double magnitudeDB(const Coefficients& k, const Phase& p)
{
    return 20.0 * std::log10(std::max(magnitude(k, p), kMagnitudeFloor));
}

// The same at a frequency in Hz (not clamped).
inline double magnitudeDB(const Coefficients& k, double frequencyHz, double sampleRate = kDefaultSampleRate)
{
    return magnitudeDB(k, phaseAt(frequencyHz, sampleRate));
}

} // namespace orvane::biquad
