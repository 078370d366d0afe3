#include "Orvane/platform/sim/SimulatedInputStream.h"

#include "Orvane/base/MainExecutor.h"

namespace orvane {

void SimulatedInputStream::vanish()
{
    running_ = false;
    executor_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock())
            report(StreamEvent::configurationChanged);
    });
}

HardwareResult<void> SimulatedInputStream::open(const std::string&)
{
    if (openFailure_ != 0)
        return std::unexpected(openFailure_);
    open_ = true;
    return {};
}

HardwareResult<void> SimulatedInputStream::start()
{
    if (!open_)
        return std::unexpected(audioStatus::illegalOperation);
    if (startFailure_ != 0)
        return std::unexpected(startFailure_);
    running_ = true;
    return {};
}

void SimulatedInputStream::push(const std::vector<std::vector<float>>& channels)
{
    if (!running_ || channels.empty())
        return;
    std::vector<const float*> pointers;
    for (const auto& channel : channels)
        pointers.push_back(channel.data());
    deliver(pointers, std::uint32_t(channels.front().size()));
}

} // namespace orvane
