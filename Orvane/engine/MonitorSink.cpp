#include "Orvane/engine/MonitorSink.h"

#include "Orvane/engine/MonitorRing.h"

#include <utility>

namespace orvane {

void MonitorSink::setRing(std::shared_ptr<MonitorRing> ring)
{
    std::shared_ptr<MonitorRing> old;
    {
        const std::lock_guard guard(lock_);
        old = std::exchange(ring_, std::move(ring));
    }
    // A ring the tap still writes stays alive through the tap's own reference.
    if (onChange)
        onChange();
}

std::shared_ptr<MonitorRing> MonitorSink::ring() const
{
    const std::lock_guard guard(lock_);
    return ring_;
}

// Tap thread.
void MonitorSink::write(const AudioBuffer& buffer)
{
    std::shared_ptr<MonitorRing> ring;
    {
        const std::lock_guard guard(lock_);
        ring = ring_;
    }
    if (ring)
        ring->write(buffer);
}

} // namespace orvane
