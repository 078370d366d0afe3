#include "Orvane/platform/AudioFilePlayer.h"

#include "Orvane/base/MainExecutor.h"
#include "Orvane/platform/AudioOutputStream.h"

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {
// Silence played after the sound before it counts as finished, so that what the server still
// holds (about 20 ms) reaches the device before the stream stops.
constexpr std::size_t kTailFrames = 2400;
constexpr Milliseconds kPollInterval{10};
} // namespace

AudioFilePlayer::AudioFilePlayer(AudioHardware& hardware, MainExecutor& executor, StreamFactory makeStream)
    : hardware_(hardware), executor_(executor), makeStream_(std::move(makeStream))
{
}

AudioFilePlayer::~AudioFilePlayer()
{
    alive_.reset();
    stop();
}

HardwareResult<void> AudioFilePlayer::play(std::shared_ptr<const Sound> sound)
{
    stop();
    if (!sound || sound->empty() ||
        std::ranges::any_of(*sound, [&](const auto& c) { return c.size() != sound->front().size(); }))
        return std::unexpected(audioStatus::illegalOperation);
    auto device = hardware_.defaultDevice(DefaultDeviceRole::output);
    if (!device)
        return std::unexpected(device.error());
    if (*device == kAudioNoDevice)
        return std::unexpected(audioStatus::badDevice);
    auto uid = hardware_.deviceUID(*device);
    if (!uid)
        return std::unexpected(uid.error());
    if (!*uid)
        return std::unexpected(audioStatus::badDevice);
    const auto channels = hardware_.channelCount(*device, AudioScope::output).value_or(2);

    auto stream = makeStream_ ? makeStream_() : nullptr;
    if (!stream)
        return std::unexpected(audioStatus::notRunning);
    sound_ = std::move(sound);
    position_ = 0;
    ended_.store(false);
    const auto sources = std::uint32_t(std::min<std::size_t>(sound_->size(), AudioOutputStream::kMaxChannels));
    stream->setSourceChannels(sources);
    stream->setRenderCallback([this](std::span<float* const> out, std::uint32_t frames) {
        render(out.data(), std::uint32_t(out.size()), frames);
    });
    if (auto opened = stream->open(**uid, std::uint32_t(std::max<std::int64_t>(channels, 1))); !opened)
        return std::unexpected(opened.error());
    // A mono sound sounds on both sides.
    if (sources == 1)
        stream->setChannelMap({0, 0});
    if (auto started = stream->start(); !started) {
        stream->stop();
        return std::unexpected(started.error());
    }
    deviceUID_ = **uid;
    stream_ = std::move(stream);
    pollTask_ = executor_.repeating(kPollInterval, [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock())
            poll();
    });
    return {};
}

void AudioFilePlayer::stop()
{
    executor_.cancel(pollTask_);
    pollTask_ = 0;
    if (auto stream = std::move(stream_))
        stream->stop();
}

// Stream thread: copies the next frames, silence past the end.
void AudioFilePlayer::render(float* const* channels, std::uint32_t count, std::uint32_t frames)
{
    const Sound& sound = *sound_;
    const std::size_t length = sound.front().size();
    const std::size_t available = position_ < length ? std::min<std::size_t>(frames, length - position_) : 0;
    for (std::uint32_t c = 0; c < count; ++c) {
        const auto& source = sound[std::min<std::size_t>(c, sound.size() - 1)];
        if (available > 0)
            std::memcpy(channels[c], source.data() + position_, available * sizeof(float));
        std::memset(channels[c] + available, 0, (frames - available) * sizeof(float));
    }
    position_ += frames;
    if (position_ >= length + kTailFrames)
        ended_.store(true, std::memory_order_release);
}

void AudioFilePlayer::poll()
{
    // A stream that stopped on its own lost its device or its sound server: nothing more will
    // play, so the sound counts as over.
    if (!stream_ || (!ended_.load(std::memory_order_acquire) && stream_->isRunning()))
        return;
    stop();
    if (onFinished)
        onFinished();
}

} // namespace orvane
