#include "Orvane/platform/AudioFilePlayer.h"

#include "Orvane/base/MainExecutor.h"
#include "Orvane/platform/AudioOutputStream.h"

namespace orvane {

AudioFilePlayer::AudioFilePlayer(AudioHardware& hardware, MainExecutor& executor, StreamFactory makeStream)
    : hardware_(hardware), executor_(executor), makeStream_(std::move(makeStream))
{
}

AudioFilePlayer::~AudioFilePlayer()
{
    stop();
}

HardwareResult<void> AudioFilePlayer::play(std::shared_ptr<const Sound>)
{
    return std::unexpected(audioStatus::notRunning);
}

void AudioFilePlayer::stop()
{
    if (auto stream = std::move(stream_))
        stream->stop();
}

} // namespace orvane
