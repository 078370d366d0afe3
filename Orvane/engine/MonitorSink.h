#pragma once
// Where the PA engine's program tap hands each tapped buffer for the monitor: the ring the
// monitor plays now, or nothing while the monitor is stopped. The ring is set and cleared on
// the main thread and read by the tap thread, both under the sink's lock; the tap keeps its own
// reference to the ring while it writes, so a ring cleared meanwhile stays alive.

#include <functional>
#include <memory>
#include <mutex>

namespace orvane {

class AudioBuffer;
class MonitorRing;

class MonitorSink {
public:
    // Main thread, after each setRing: the monitor started or stopped.
    std::function<void()> onChange;

    // Main thread.
    void setRing(std::shared_ptr<MonitorRing> ring);
    std::shared_ptr<MonitorRing> ring() const;

    // Tap thread: writes the buffer into the current ring, if any.
    void write(const AudioBuffer& buffer);

private:
    mutable std::mutex lock_;
    std::shared_ptr<MonitorRing> ring_;
};

} // namespace orvane
