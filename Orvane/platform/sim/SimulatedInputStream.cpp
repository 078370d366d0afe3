/*
 * Plays the part of a capture device by posting its answers to the executor. start() only marks
 * the stream running; a posted turn then reports either started or the failure status. stop() and
 * vanish() raise attempt_, so a turn posted earlier finds its number outdated and says nothing.
 * Frames from push() pass on only once that turn has reported the start.
 */
#include "Orvane/platform/sim/SimulatedInputStream.h"

#include "Orvane/base/MainExecutor.h"

namespace orvane {

void SimulatedInputStream::vanish()
{
    running_ = false;
    ++attempt_;
    executor_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock())
            report(StreamEvent::configurationChanged);
    });
}

HardwareResult<void> SimulatedInputStream::open(const std::string&)
{
    stop();
    started_ = false;
    if (openFailure_ != 0)
        return std::unexpected(openFailure_);
    open_ = true;
    return {};
}

HardwareResult<void> SimulatedInputStream::start()
{
    stop();
    started_ = false;
    if (!open_)
        return std::unexpected(audioStatus::illegalOperation);
    running_ = true;
    // attempt_ is captured after stop() raised it: if one start holds 1 and a second makes it 2,
    // only the second answers.
    executor_.post([this, alive = std::weak_ptr<bool>(alive_), of = attempt_] {
        if (!alive.lock() || of != attempt_)
            return;
        if (startFailure_ != 0) {
            // Cleared before the report, so a handler that starts again at once keeps its new
            // running state.
            running_ = false;
            reportStartFailed(startFailure_);
            return;
        }
        started_ = true;
        report(StreamEvent::started);
    });
    return {};
}

void SimulatedInputStream::push(const std::vector<std::vector<float>>& channels)
{
    if (!running_ || !started_ || channels.empty())
        return;
    std::vector<const float*> pointers;
    for (const auto& channel : channels)
        pointers.push_back(channel.data());
    // The first channel sets the frame count, so the others must be at least as long.
    deliver(pointers, std::uint32_t(channels.front().size()));
}

} // namespace orvane
