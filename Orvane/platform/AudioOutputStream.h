#pragma once
// A playback stream to one output device, in the engine's format: 48 kHz, 32-bit float,
// non-interleaved. The device pulls: the render callback fills the stream's source channels
// on the device's thread, and the stream's channel map places them on the device's channels.
// Two backends: SimulatedOutputStream (sim/, pulled on the main executor's clock) and
// PulseOutputStream (linux/, a libpulse playback stream on a thread of its own).
//
// Main thread: every operation, none of which waits on a sound server: a backend that must ask
// one (PulseOutputStream) returns at once with the stream opening and says later whether the
// device took it. Render thread: only the callback. Events (a configuration change: the stream
// failed or the device's channels changed; the device's buffer grew after the stream ran dry; the
// device runs at another rate; an opening stream started or gave up) arrive on the main thread.
// A device that suspends while idle and resumes is no configuration change, nor is a change of
// its rate: the server converts the stream's rate, and the stream plays on.

#include "Orvane/platform/AudioHardware.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvane {

// started: the device took a stream that start() left opening. startFailed: it did not (the
// device refused it, or the server did not answer by the deadline); the stream is stopped and
// startFailure() says why. rateChanged: the device runs at another rate (the value is in Hz).
enum class StreamEvent { configurationChanged, bufferRaised, rateChanged, started, startFailed };

// How far ahead of the device the stream renders. The program can wait a little and rides out
// a busy machine with a deep buffer; live talk is heard in the room as it is spoken.
enum class OutputLatency { program, live };

class AudioOutputStream {
public:
    static constexpr double kSampleRate = 48000;
    // Channels a stream carries at most, on either side of the channel map.
    static constexpr std::uint32_t kMaxChannels = 32;
    // Frames one call of the render callback asks for at most; a larger pull is split.
    static constexpr std::uint32_t kMaxFrames = 4096;

    // Render thread: fill every channel of `channels` with `frames` frames. Never allocates,
    // locks or logs.
    using RenderCallback = std::function<void(std::span<float* const> channels, std::uint32_t frames)>;
    // `value`: for bufferRaised, the buffer it was raised to (ms); for rateChanged, the device's
    // new rate (Hz); 0 otherwise.
    using EventHandler = std::function<void(StreamEvent, double value)>;

    AudioOutputStream();
    virtual ~AudioOutputStream() = default;
    AudioOutputStream(const AudioOutputStream&) = delete;
    AudioOutputStream& operator=(const AudioOutputStream&) = delete;

    // Binds the stream to the device with this uid; a running stream stops first. The device's
    // own channel count decides the channels (at most kMaxChannels); `deviceChannels` is what
    // the caller knows of it. Fails with the server's status (an unknown device: badDevice); a
    // backend that asks the server reports that failure as startFailed after start instead.
    virtual HardwareResult<void> open(const std::string& uid, std::uint32_t deviceChannels) = 0;
    // Starts pulling. Success once the device has taken the stream, or, on a backend that asks a
    // server, once the stream is opening: it counts as running from then on, and the event
    // started or startFailed follows.
    virtual HardwareResult<void> start() = 0;
    // When it returns, the callback is not running and will not run until the next start.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Why the last opening gave up (startFailed), 0 before any did.
    OSStatus startFailure() const { return startFailure_; }
    // Times the device ran dry because the stream could not give it sound in time (any thread).
    std::uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
    // Chooses the buffer for what plays next; a running stream changes over at once. The
    // device's own buffer may be deeper (see bufferMilliseconds).
    virtual void setLatency(OutputLatency latency) { latency_ = latency; }
    OutputLatency latency() const { return latency_; }
    // The buffer the device holds for the stream now, ms (0 where the device has none of its own).
    virtual double bufferMilliseconds() const { return 0; }
    // While rest is allowed, the stream stops asking for sound once everything it rendered
    // before has played out, and asks again at once when rest is no longer allowed; it stays
    // running and bound to its device throughout. The owner allows rest only while it renders
    // silence. A backend that cannot rest keeps pulling.
    virtual void setRestAllowed(bool allowed) { restAllowed_ = allowed; }
    bool restAllowed() const { return restAllowed_; }
    // Whether the stream rests now (any thread).
    bool resting() const { return resting_.load(std::memory_order_relaxed); }
    // Drops what the device holds of the stream and has not played yet, so that what the
    // callback renders next is heard at once: for a stop that must be heard now rather than
    // after the buffer. The stream keeps running and the emptied buffer is no underrun. A
    // resting stream holds nothing to drop.
    virtual void flush() { }

    // One entry per device channel: the source channel it plays, -1 for silence. Entries past
    // the device's channels are ignored; missing ones are silent.
    virtual HardwareResult<void> setChannelMap(const std::vector<std::int32_t>& map);
    std::vector<std::int32_t> channelMap() const;

    // Set while stopped.
    void setRenderCallback(RenderCallback callback) { render_ = std::move(callback); }
    void setEventHandler(EventHandler handler) { events_ = std::move(handler); }
    // How many channels the callback fills (1 ... kMaxChannels); may change while running.
    void setSourceChannels(std::uint32_t channels);
    std::uint32_t sourceChannels() const { return sourceChannels_.load(std::memory_order_relaxed); }
    std::uint32_t deviceChannels() const { return deviceChannels_; }
    const std::string& deviceUID() const { return uid_; }

protected:
    // Main thread, by open: the device's channel count and uid.
    void bind(const std::string& uid, std::uint32_t deviceChannels);
    // Render thread: runs the callback and maps its channels onto `device` (one pointer per
    // device channel).
    void pull(std::span<float* const> device, std::uint32_t frames);
    // Render thread: the same, interleaved into `out` (frames × deviceChannels samples).
    void pullInterleaved(float* out, std::uint32_t frames);
    void report(StreamEvent event, double value = 0)
    {
        if (events_)
            events_(event, value);
    }
    // Main thread: an opening stream gave up with `status`.
    void reportStartFailed(OSStatus status)
    {
        startFailure_ = status;
        report(StreamEvent::startFailed);
    }
    // Device thread: the device ran dry once.
    void countUnderrun() { underruns_.fetch_add(1, std::memory_order_relaxed); }
    void setResting(bool resting) { resting_.store(resting, std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> underruns_{0};
    OSStatus startFailure_ = 0;
    bool restAllowed_ = false;
    std::atomic<bool> resting_{false};
    OutputLatency latency_ = OutputLatency::program;
    RenderCallback render_;
    EventHandler events_;
    std::string uid_;
    std::uint32_t deviceChannels_ = 2;
    std::atomic<std::uint32_t> sourceChannels_{2};
    std::array<std::atomic<std::int32_t>, kMaxChannels> map_;
    // Preallocated: the callback's channels. Never zeroed: the callback writes each channel it
    // is given before it is read, so only the pages the channels in use reach are ever backed.
    std::unique_ptr<float[]> source_;
    std::array<float*, kMaxChannels> sourcePointers_{};
};

} // namespace orvane
