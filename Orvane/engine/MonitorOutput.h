#pragma once
// Plays the monitor ring on one output device through a platform output stream of its own
// (a second stream beside the PA's): the stream's thread pulls, and each pull reads the ring in
// 512-frame buffers at the current monitor gain. Every start makes a new stream and resets the
// ring; a failed start leaves no stream behind.
//
// Main thread: start, stop, setGain. Stream thread: fill (through the stream's callback) and
// gain reads.

#include "Orvane/platform/AudioHardware.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace orvane {

class AudioOutputStream;
class MonitorRing;

class MonitorOutput {
public:
    // Frames one ring read gives the stream.
    static constexpr std::uint32_t kBufferFrames = 512;

    // A new, unopened output stream; null when none can be had.
    using StreamFactory = std::function<std::unique_ptr<AudioOutputStream>()>;

    // Why a start failed: the status and the words of what failed ("open an output", "use
    // that output", "start").
    struct OutputError {
        OSStatus status = 0;
        std::string operation;
        // "The monitor couldn't <operation> (error <status>)."
        std::string description() const;
        bool operator==(const OutputError&) const = default;
    };

    MonitorOutput(std::shared_ptr<MonitorRing> ring, StreamFactory makeStream);
    ~MonitorOutput();
    MonitorOutput(const MonitorOutput&) = delete;
    MonitorOutput& operator=(const MonitorOutput&) = delete;

    // Stops a running stream, resets the ring and plays it on the device with that uid. A stream
    // that answers later that it did not start (startFailed) calls onStartFailed on the main
    // thread; the stream stays until the next stop.
    std::function<void(const OutputError&)> onStartFailed;
    // Stops a running stream, resets the ring and plays it on the device with that uid.
    std::expected<void, OutputError> start(const std::string& deviceUID, double sampleRate);
    // Stops and drops the stream at once.
    void stop();
    bool isRunning() const { return stream_ != nullptr; }
    // The stream now playing (tests script and read it); null while stopped.
    AudioOutputStream* stream() const { return stream_.get(); }

    // The linear monitor gain; takes effect with the next buffer the stream asks for.
    float gain() const { return gain_.load(std::memory_order_relaxed); }
    void setGain(float gain) { gain_.store(gain, std::memory_order_relaxed); }

    const std::shared_ptr<MonitorRing>& ring() const { return ring_; }

    // Stream thread: fills both channels with `frames` frames from the ring.
    void fill(std::span<float* const> channels, std::uint32_t frames);

private:
    std::shared_ptr<MonitorRing> ring_;
    StreamFactory makeStream_;
    std::unique_ptr<AudioOutputStream> stream_;
    std::atomic<float> gain_{1.0f};
    // Stream thread (main thread while no stream runs): the last buffer read from the ring and
    // how much of it went out.
    std::array<float, 2 * kBufferFrames> interleaved_{};
    std::uint32_t offset_ = kBufferFrames;
};

} // namespace orvane
