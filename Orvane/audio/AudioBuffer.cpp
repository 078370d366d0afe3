/*
 * Builds a buffer of silence or from given sample arrays and shortens it, keeping the format, the
 * frame length and each channel's array in step.
 */
#include "Orvane/audio/AudioBuffer.h"

#include <stdexcept>

namespace orvane {

AudioBuffer::AudioBuffer(AudioFormat format, std::uint32_t frameLength)
    : format_(format), frameLength_(frameLength), channels_(format.channelCount, std::vector<float>(frameLength, 0.0f))
{
}

AudioBuffer::AudioBuffer(double sampleRate, std::vector<std::vector<float>> channels)
{
    // With no channels the length is 0, as front() needs at least one.
    const std::size_t length = channels.empty() ? 0 : channels.front().size();
    for (const auto& samples : channels)
        if (samples.size() != length)
            throw std::invalid_argument("audio channels of different lengths");
    // Checked before the cast below, which would cut a longer length to its low 32 bits.
    if (length > kMaxFrames)
        throw std::invalid_argument("audio buffer longer than 32-bit frame counts");
    format_ = AudioFormat{sampleRate, static_cast<std::uint32_t>(channels.size())};
    frameLength_ = static_cast<std::uint32_t>(length);
    channels_ = std::move(channels);
}

void AudioBuffer::truncate(std::uint32_t newLength)
{
    if (newLength >= frameLength_)
        return;
    frameLength_ = newLength;
    for (auto& samples : channels_)
        samples.resize(newLength);
}

} // namespace orvane
