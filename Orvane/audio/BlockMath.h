#pragma once
// Sample loops over a block, written in whole groups of kGroup frames (a fixed count the
// compiler turns into vector instructions at any optimisation level) and a plain tail. Each
// does, frame for frame, the arithmetic of the plain loop: the results are the same.
// Any thread; nothing here allocates.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orvane::block {

inline constexpr std::size_t kGroup = 8;

// Calls f(i) for i in [0, frames): whole groups first. The pointers f writes through must be
// __restrict parameters of the calling function, or the compiler keeps it scalar.
template <class F> inline void forEach(std::size_t frames, F f)
{
    std::size_t i = 0;
    for (; i + kGroup <= frames; i += kGroup)
        for (std::size_t k = 0; k < kGroup; ++k)
            f(i + k);
    for (; i < frames; ++i)
        f(i);
}

// x ×= gain.
inline void scale(float* __restrict x, std::size_t frames, float gain)
{
    forEach(frames, [=](std::size_t i) { x[i] *= gain; });
}

// left, right ×= gain.
inline void scale(float* left, float* right, std::size_t frames, float gain)
{
    scale(left, frames, gain);
    scale(right, frames, gain);
}

// x = x × wet + dry × dryGain: a bypass switch's two paths.
inline void mix(float* __restrict x, const float* __restrict dry, std::size_t frames, float wet, float dryGain)
{
    forEach(frames, [=](std::size_t i) { x[i] = x[i] * wet + dry[i] * dryGain; });
}

// x = x × wet + 0: the switch without its dry path (the + 0 as the switch adds it).
inline void mix(float* __restrict x, std::size_t frames, float wet)
{
    forEach(frames, [=](std::size_t i) { x[i] = x[i] * wet + 0.0f; });
}

// x[k] ×= start + step × (k + 1): a gain ramped linearly over the frames.
inline void ramp(float* __restrict x, std::size_t frames, float start, float step)
{
    forEach(frames, [=](std::size_t k) { x[k] *= start + step * float(int(k) + 1); });
}

// dst += src × gain.
inline void addScaled(float* __restrict dst, const float* __restrict src, std::size_t frames, float gain)
{
    forEach(frames, [=](std::size_t i) { dst[i] += src[i] * gain; });
}

// dst += src.
inline void add(float* __restrict dst, const float* __restrict src, std::size_t frames)
{
    forEach(frames, [=](std::size_t i) { dst[i] += src[i]; });
}

// Whether every sample of both channels is +0.0, bit for bit (a -0.0 or a NaN is not).
inline bool silent(const float* __restrict left, const float* __restrict right, std::size_t frames)
{
    std::uint32_t lanes[kGroup] = {};
    std::size_t i = 0;
    for (; i + kGroup <= frames; i += kGroup)
        for (std::size_t k = 0; k < kGroup; ++k)
            lanes[k] |= std::bit_cast<std::uint32_t>(left[i + k]) | std::bit_cast<std::uint32_t>(right[i + k]);
    std::uint32_t bits = 0;
    for (; i < frames; ++i)
        bits |= std::bit_cast<std::uint32_t>(left[i]) | std::bit_cast<std::uint32_t>(right[i]);
    for (const std::uint32_t lane : lanes)
        bits |= lane;
    return bits == 0;
}

// The largest magnitude (0 for none; a NaN is passed over).
inline float peak(const float* __restrict x, std::size_t frames)
{
    float lanes[kGroup] = {};
    std::size_t i = 0;
    for (; i + kGroup <= frames; i += kGroup)
        for (std::size_t k = 0; k < kGroup; ++k)
            lanes[k] = std::max(lanes[k], std::fabs(x[i + k]));
    float level = 0;
    for (const float lane : lanes)
        level = std::max(level, lane);
    for (; i < frames; ++i)
        level = std::max(level, std::fabs(x[i]));
    return level;
}

// The largest magnitude in either channel (0 for none; a frame with a NaN is passed over).
inline float peak(const float* __restrict left, const float* __restrict right, std::size_t frames)
{
    float lanes[kGroup] = {};
    std::size_t i = 0;
    for (; i + kGroup <= frames; i += kGroup)
        for (std::size_t k = 0; k < kGroup; ++k)
            lanes[k] = std::max(lanes[k], std::max(std::fabs(left[i + k]), std::fabs(right[i + k])));
    float level = 0;
    for (const float lane : lanes)
        level = std::max(level, lane);
    for (; i < frames; ++i)
        level = std::max(level, std::max(std::fabs(left[i]), std::fabs(right[i])));
    return level;
}

} // namespace orvane::block
