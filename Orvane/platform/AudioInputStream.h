#pragma once
// A capture stream from one input device, in the engine's format: 48 kHz, 32-bit float,
// non-interleaved, the device's own channel count. The capture callback runs on the device's
// thread; events arrive on the main thread. Backends: SimulatedInputStream (sim/).

#include "Orvane/platform/AudioOutputStream.h"

namespace orvane {

class AudioInputStream {
public:
    // Device thread: `frames` frames of every captured channel. Never allocates, locks or logs.
    using CaptureCallback = std::function<void(std::span<const float* const> channels, std::uint32_t frames)>;
    using EventHandler = std::function<void(StreamEvent)>;

    virtual ~AudioInputStream() = default;

    // Binds the stream to the input device with this uid. Fails with the server's status.
    virtual HardwareResult<void> open(const std::string& uid) = 0;
    virtual HardwareResult<void> start() = 0;
    // When it returns, the callback is not running and will not run until the next start.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The channels of the open device; 0 before open.
    virtual std::uint32_t channels() const = 0;

    // Set while stopped.
    void setCaptureCallback(CaptureCallback callback) { capture_ = std::move(callback); }
    void setEventHandler(EventHandler handler) { events_ = std::move(handler); }

protected:
    void deliver(std::span<const float* const> channels, std::uint32_t frames)
    {
        if (capture_)
            capture_(channels, frames);
    }
    void report(StreamEvent event)
    {
        if (events_)
            events_(event);
    }

private:
    CaptureCallback capture_;
    EventHandler events_;
};

} // namespace orvane
