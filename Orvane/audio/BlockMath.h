#pragma once
// Sample loops over a block, written in whole groups of kGroup frames (a fixed count the
// compiler turns into vector instructions at any optimisation level) and a plain tail. Each
// does, frame for frame, the arithmetic of the plain loop: the results are the same.
// Any thread; nothing here allocates.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orvane::block {

inline constexpr std::size_t kGroup = 8;

// Calls f(i) for i in [0, frames): whole groups first. Give it a lambda that captures by
// value, so the compiler sees the pointers cannot change under the stores.
template <class F> inline void forEach(std::size_t frames, F f)
{
    std::size_t i = 0;
    for (; i + kGroup <= frames; i += kGroup)
        for (std::size_t k = 0; k < kGroup; ++k)
            f(i + k);
    for (; i < frames; ++i)
        f(i);
}

// left, right ×= gain.
inline void scale(float* __restrict left, float* __restrict right, std::uint32_t frames, float gain)
{
    forEach(frames, [=](std::size_t i) {
        left[i] *= gain;
        right[i] *= gain;
    });
}

// dst += src × gain.
inline void addScaled(float* __restrict dst, const float* __restrict src, std::uint32_t frames, float gain)
{
    forEach(frames, [=](std::size_t i) { dst[i] += src[i] * gain; });
}

// dst += src.
inline void add(float* __restrict dst, const float* __restrict src, std::uint32_t frames)
{
    forEach(frames, [=](std::size_t i) { dst[i] += src[i]; });
}

// The largest magnitude in either channel (0 for none; a frame with a NaN is passed over).
inline float peak(const float* __restrict left, const float* __restrict right, std::uint32_t frames)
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
