/*
 * Moves sound from a block of per-channel source buffers to the device's channels through a map of
 * atomics. The two pull methods, one planar and one interleaved, share a loop: render at most
 * kMaxFrames into the source buffers, or zero them when no callback is set, then fill each device
 * channel from its mapped source or with silence. The map and the source count may change during a
 * pull because they are atomics; the uid and device channel count are plain members, so bind must
 * not overlap one.
 */
#include "Orvane/platform/AudioOutputStream.h"

#include <algorithm>
#include <cstring>

namespace orvane {

AudioOutputStream::AudioOutputStream()
    : source_(std::make_unique_for_overwrite<float[]>(std::size_t(kMaxChannels) * kMaxFrames))
{
    for (std::uint32_t c = 0; c < kMaxChannels; ++c) {
        // A new stream starts with source 0 on device channel 0, source 1 on channel 1 and silence
        // on the rest.
        map_[c].store(c < 2 ? std::int32_t(c) : -1, std::memory_order_relaxed);
        sourcePointers_[c] = source_.get() + std::size_t(c) * kMaxFrames;
    }
}

HardwareResult<void> AudioOutputStream::setChannelMap(const std::vector<std::int32_t>& map)
{
    // Each entry is its own atomic: a map changing under a running stream is at worst mixed
    // for one pull.
    for (std::uint32_t c = 0; c < kMaxChannels; ++c)
        map_[c].store(c < map.size() ? map[c] : -1, std::memory_order_relaxed);
    return {};
}

std::vector<std::int32_t> AudioOutputStream::channelMap() const
{
    std::vector<std::int32_t> map(deviceChannels_);
    for (std::uint32_t c = 0; c < deviceChannels_; ++c)
        map[c] = map_[c].load(std::memory_order_relaxed);
    return map;
}

void AudioOutputStream::setSourceChannels(std::uint32_t channels)
{
    sourceChannels_.store(std::clamp<std::uint32_t>(channels, 1, kMaxChannels), std::memory_order_relaxed);
}

void AudioOutputStream::bind(const std::string& uid, std::uint32_t deviceChannels)
{
    uid_ = uid;
    deviceChannels_ = std::clamp<std::uint32_t>(deviceChannels, 1, kMaxChannels);
}

// Render thread: no allocation, no locks, no logging.
void AudioOutputStream::pull(std::span<float* const> device, std::uint32_t frames)
{
    // Read once, so the callback and the map check below agree on the count for the whole pull
    // even if setSourceChannels runs meanwhile.
    const std::uint32_t sources = sourceChannels();
    std::uint32_t done = 0;
    while (done < frames) {
        // A pull of 10000 frames becomes renders of 4096, 4096 and 1808, so no render asks for
        // more than a channel's buffer holds.
        const std::uint32_t n = std::min(frames - done, kMaxFrames);
        if (render_)
            render_(std::span<float* const>(sourcePointers_.data(), sources), n);
        else
            for (std::uint32_t c = 0; c < sources; ++c)
                std::memset(sourcePointers_[c], 0, n * sizeof(float));
        for (std::size_t d = 0; d < device.size(); ++d) {
            const std::int32_t m = d < kMaxChannels ? map_[d].load(std::memory_order_relaxed) : -1;
            // The test against `sources` keeps out buffers this round did not fill: with 2
            // sources, an entry of 5 gives silence, not stale samples.
            if (m >= 0 && std::uint32_t(m) < sources)
                std::memcpy(device[d] + done, sourcePointers_[std::size_t(m)], n * sizeof(float));
            else
                std::memset(device[d] + done, 0, n * sizeof(float));
        }
        done += n;
    }
}

// Render thread: no allocation, no locks, no logging. The source channels are interleaved
// straight into `out` through the map, with no copy in device order between.
void AudioOutputStream::pullInterleaved(float* out, std::uint32_t frames)
{
    const std::uint32_t channels = deviceChannels_;
    const std::uint32_t sources = sourceChannels();
    // Each device channel's source, or null for silence.
    std::array<const float*, kMaxChannels> from{};
    std::uint32_t done = 0;
    while (done < frames) {
        const std::uint32_t n = std::min(frames - done, kMaxFrames);
        if (render_)
            render_(std::span<float* const>(sourcePointers_.data(), sources), n);
        else
            for (std::uint32_t c = 0; c < sources; ++c)
                std::memset(sourcePointers_[c], 0, n * sizeof(float));
        for (std::uint32_t d = 0; d < channels; ++d) {
            const std::int32_t m = map_[d].load(std::memory_order_relaxed);
            from[d] = m >= 0 && std::uint32_t(m) < sources ? sourcePointers_[std::size_t(m)] : nullptr;
        }
        float* dst = out + std::size_t(done) * channels;
        // Both pointers must be set, since this loop reads them without the null test of the
        // general one below.
        if (channels == 2 && from[0] && from[1]) {
            const float* left = from[0];
            const float* right = from[1];
            for (std::uint32_t i = 0; i < n; ++i) {
                dst[2 * i] = left[i];
                dst[2 * i + 1] = right[i];
            }
        } else {
            for (std::uint32_t d = 0; d < channels; ++d) {
                const float* src = from[d];
                for (std::uint32_t i = 0; i < n; ++i)
                    dst[std::size_t(i) * channels + d] = src ? src[i] : 0.0f;
            }
        }
        done += n;
    }
}

} // namespace orvane
