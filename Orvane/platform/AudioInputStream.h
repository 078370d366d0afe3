#pragma once
// A capture stream from one input device, in the engine's format: 48 kHz, 32-bit float,
// non-interleaved, the device's own channel count. The capture callback runs on the device's
// thread; events arrive on the main thread. Backends: SimulatedInputStream (sim/) and
// PulseInputStream (linux/).
//
// Main thread: every operation, none of which waits on a sound server. start returns at once
// with the stream opening; the event started (the channels are known from then on) or
// startFailed (startFailure() says why) follows on the main thread, as for the output stream.

#include "Orvane/platform/AudioOutputStream.h"

namespace orvane {

class AudioInputStream {
public:
    // Device thread: `frames` frames of every captured channel. Never allocates, locks or logs.
    using CaptureCallback = std::function<void(std::span<const float* const> channels, std::uint32_t frames)>;
    using EventHandler = std::function<void(StreamEvent)>;

    virtual ~AudioInputStream() = default;

    // Binds the stream to the input device with this uid; a running stream stops first. Fails at
    // once only with what the backend knows without asking a server; a backend that asks one
    // reports a refusal as startFailed after start instead.
    virtual HardwareResult<void> open(const std::string& uid) = 0;
    // Starts capturing. Success once the stream is opening: it counts as running from then on,
    // and the event started or startFailed follows. Fails at once only when nothing is open.
    virtual HardwareResult<void> start() = 0;
    // When it returns, the callback is not running and will not run until the next start.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The channels of the device the stream captures; 0 until it has started.
    virtual std::uint32_t channels() const = 0;
    // Why the last opening gave up (startFailed), 0 before any did.
    OSStatus startFailure() const { return startFailure_; }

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
    // Main thread: an opening stream gave up with `status`.
    void reportStartFailed(OSStatus status)
    {
        startFailure_ = status;
        report(StreamEvent::startFailed);
    }

private:
    OSStatus startFailure_ = 0;
    CaptureCallback capture_;
    EventHandler events_;
};

} // namespace orvane
