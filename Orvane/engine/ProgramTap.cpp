/*
 * Drains a ring of interleaved stereo floats in whole buffers, splits each into two channels and
 * passes it to the meter, the monitor and onBuffer in turn.
 */
#include "Orvane/engine/ProgramTap.h"

#include "Orvane/engine/MonitorSink.h"
#include "Orvane/engine/SpscRing.h"

#include <chrono>

namespace orvane {

ProgramTap::ProgramTap(SpscRing<float>& ring, const Clock& clock, std::function<void(MeterTap::Level)> publish)
    : ring_(ring),
      meter_(clock),
      publish_(std::move(publish)),
      buffer_(kWorkingFormat, kBufferFrames),
      interleaved_(2 * std::size_t(kBufferFrames))
{
}

ProgramTap::~ProgramTap()
{
    // pump uses the members, so the thread is stopped before they are destroyed.
    stopThread();
}

void ProgramTap::pump()
{
    // A round takes 2 × 1024 = 2048 floats: with 5000 waiting, two rounds run and 904 stay for a
    // later call.
    while (ring_.size() >= interleaved_.size()) {
        ring_.read(interleaved_.data(), interleaved_.size());
        auto left = buffer_.channel(0);
        auto right = buffer_.channel(1);
        for (std::uint32_t i = 0; i < kBufferFrames; ++i) {
            left[i] = interleaved_[2 * i];
            right[i] = interleaved_[2 * i + 1];
        }
        if (auto level = meter_.process(buffer_); level && publish_)
            publish_(*level);
        if (monitor_)
            monitor_->write(buffer_);
        if (onBuffer)
            onBuffer(buffer_);
    }
}

void ProgramTap::startThread()
{
    thread_.start([this] { pump(); });
}

void ProgramTap::stopThread()
{
    thread_.stop();
}

} // namespace orvane
