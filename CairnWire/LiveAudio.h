#pragma once
// The live-talk audio format: one channel of 16-bit signed little-endian samples at 24 kHz.

#include "CairnWire/WireTypes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace cairnwire::LiveAudio {

inline constexpr double sampleRate = 24000;
inline constexpr std::int64_t frameSamples = 480; // 20 ms
inline constexpr std::int64_t frameBytes = 960;
inline constexpr double stallSeconds = 0.6;

// 2 bytes a sample; values at or above 1 (and NaN) give 32767, at or below -1 give -32767,
// others are scaled by 32767 and truncated toward zero.
Bytes encode(std::span<const float> samples);
// Each whole pair of bytes divided by 32767; a trailing odd byte is ignored.
std::vector<float> decode(std::span<const std::uint8_t> bytes);

} // namespace cairnwire::LiveAudio
