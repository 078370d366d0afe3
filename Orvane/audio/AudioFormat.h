#pragma once
// The shape of a PCM buffer: sample rate and channel count. Samples are always 32-bit float,
// one contiguous array per channel.

#include <cstdint>

namespace orvane {

struct AudioFormat {
    double sampleRate = 48000;
    std::uint32_t channelCount = 2;

    bool operator==(const AudioFormat&) const = default;
};

// The engine's working format: every buffer handed to the engine is in it.
inline constexpr AudioFormat kWorkingFormat{48000, 2};

} // namespace orvane
