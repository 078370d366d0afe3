/*
 * Moves audio from the monitor ring to a device stream. `start` prepares a fresh stream completely
 * before storing it in `stream_`, and from then on the stream's thread calls `fill`, which cuts
 * fixed ring reads into whatever sizes the device asks for. `fill` uses its buffer and offset
 * without a lock, so the main thread touches them only after `stop`.
 */
#include "Orvane/engine/MonitorOutput.h"

#include "Orvane/engine/MonitorRing.h"
#include "Orvane/platform/AudioOutputStream.h"

#include <fmt/format.h>

#include <algorithm>

namespace orvane {

std::string MonitorOutput::OutputError::description() const
{
    return fmt::format("The monitor couldn't {} (error {}).", operation, std::int32_t(status));
}

MonitorOutput::MonitorOutput(std::shared_ptr<MonitorRing> ring, StreamFactory makeStream)
    : ring_(std::move(ring)), makeStream_(std::move(makeStream))
{
}

MonitorOutput::~MonitorOutput()
{
    stop();
}

std::expected<void, MonitorOutput::OutputError> MonitorOutput::start(const std::string& deviceUID, double)
{
    stop();
    ring_->reset();
    // Marks the buffer as used up, so the first pull reads the ring instead of playing what the
    // last stream left over.
    offset_ = kBufferFrames;
    auto stream = makeStream_ ? makeStream_() : nullptr;
    if (!stream)
        return std::unexpected(OutputError{audioStatus::notRunning, "open an output"});
    stream->setSourceChannels(2);
    stream->setRenderCallback(
        [this](std::span<float* const> channels, std::uint32_t frames) { fill(channels, frames); });
    stream->setEventHandler([this, opened = stream.get()](StreamEvent event, double) {
        // A stream that was stopped or replaced no longer equals stream_, so its late failure is
        // not reported against the new one.
        if (event == StreamEvent::startFailed && stream_.get() == opened && onStartFailed)
            onStartFailed(OutputError{opened->startFailure(), "start"});
    });
    if (auto opened = stream->open(deviceUID, 2); !opened)
        return std::unexpected(OutputError{opened.error(), "use that output"});
    if (auto started = stream->start(); !started) {
        stream->stop();
        return std::unexpected(OutputError{started.error(), "start"});
    }
    stream_ = std::move(stream);
    return {};
}

void MonitorOutput::stop()
{
    // stream_ is already null while the stream stops, so an event arriving then fails the
    // handler's comparison.
    if (auto stream = std::move(stream_))
        stream->stop();
}

// Stream thread: no allocation; the ring's lock is held only for each copy.
void MonitorOutput::fill(std::span<float* const> channels, std::uint32_t frames)
{
    std::uint32_t done = 0;
    while (done < frames) {
        // The ring is read a whole buffer at a time; what a pull leaves over goes out first in
        // the next one.
        if (offset_ == kBufferFrames) {
            ring_->read(interleaved_.data(), kBufferFrames, gain());
            offset_ = 0;
        }
        // With pulls of 480 frames, the first sends 480 of 512 and leaves 32; the next sends those
        // 32, reads again, sends 448 and leaves 64.
        const std::uint32_t n = std::min(frames - done, kBufferFrames - offset_);
        for (std::size_t c = 0; c < channels.size(); ++c) {
            float* out = channels[c] + done;
            // Channel 0 takes the left samples, and channel 1 and any beyond it take the right.
            const float* in = interleaved_.data() + 2 * std::size_t(offset_) + std::min<std::size_t>(c, 1);
            for (std::uint32_t i = 0; i < n; ++i)
                out[i] = in[2 * i];
        }
        offset_ += n;
        done += n;
    }
}

} // namespace orvane
