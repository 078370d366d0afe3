#pragma once
// A PCM buffer in memory: 32-bit float samples, deinterleaved (one contiguous array per
// channel), every channel the same length. A plain value: copies are deep.

#include "Orvane/audio/AudioFormat.h"

#include <cstdint>
#include <span>
#include <vector>

namespace orvane {

class AudioBuffer {
public:
    // Frame counts are 32-bit, as the engine's players have them.
    static constexpr std::uint64_t kMaxFrames = UINT32_MAX;

    AudioBuffer() = default;
    // A silent buffer of that many frames. Throws std::bad_alloc when memory runs out.
    AudioBuffer(AudioFormat format, std::uint32_t frameLength);
    // Takes over per-channel sample arrays; they must all have the same length, which becomes
    // the frame length (throws std::invalid_argument otherwise).
    AudioBuffer(double sampleRate, std::vector<std::vector<float>> channels);

    const AudioFormat& format() const { return format_; }
    double sampleRate() const { return format_.sampleRate; }
    std::uint32_t channelCount() const { return format_.channelCount; }
    std::uint32_t frameLength() const { return frameLength_; }
    bool empty() const { return frameLength_ == 0 || format_.channelCount == 0; }

    std::span<float> channel(std::uint32_t index) { return channels_.at(index); }
    std::span<const float> channel(std::uint32_t index) const { return channels_.at(index); }

    // Drops frames past newLength (no effect when the buffer is shorter).
    void truncate(std::uint32_t newLength);

    bool operator==(const AudioBuffer&) const = default;

private:
    AudioFormat format_{48000, 0};
    std::uint32_t frameLength_ = 0;
    std::vector<std::vector<float>> channels_;
};

} // namespace orvane
