#pragma once
// The monitor's stereo ring: the program tap writes every tapped buffer in, the monitor
// output's stream thread reads it out at its own pace. Its memory is allocated once; both
// sides hold its lock only for the copy (no allocation, no waiting inside). A full ring drops
// its oldest frames; a ring that runs dry plays silence and waits (primes) until enough has
// gathered again, so the monitor's delay stays bounded while tap chunks vary in size.
//
// Tap thread: write. Stream thread: read. Main thread: reset (only while no reader runs),
// counters.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace orvane {

class AudioBuffer;

class MonitorRing {
public:
    // The monitor's ring: about 0.68 s at 48 kHz, starting once 2048 frames wait.
    static constexpr std::size_t kMonitorCapacity = 32768;
    static constexpr std::size_t kMonitorTargetFill = 2048;

    MonitorRing(std::size_t capacity, std::size_t targetFill);
    MonitorRing(const MonitorRing&) = delete;
    MonitorRing& operator=(const MonitorRing&) = delete;

    // Tap thread: one tapped buffer; right is channel 1, or channel 0 for a mono buffer.
    // A buffer without channels writes nothing.
    void write(const AudioBuffer& buffer);
    void write(std::span<const float> left, std::span<const float> right);

    // Stream thread: `frames` interleaved stereo frames into `destination`, each sample times
    // `gain`; silence where the ring has nothing to give.
    void read(float* destination, std::size_t frames, float gain);

    // Empties the ring and primes it again; the counters keep counting.
    void reset();

    struct Counters {
        std::size_t readIndex = 0;
        std::size_t fill = 0;
        std::size_t largestChunk = 0;
        bool priming = true;
        std::uint64_t underruns = 0;
        std::uint64_t dropped = 0;
        bool operator==(const Counters&) const = default;
    };
    Counters counters() const;
    std::size_t capacity() const { return capacity_; }
    std::size_t targetFill() const { return targetFill_; }

private:
    const std::size_t capacity_;
    const std::size_t targetFill_;
    std::vector<float> data_; // capacity × 2, interleaved left/right
    mutable std::mutex lock_;
    std::size_t readIndex_ = 0;
    std::size_t fill_ = 0;
    std::size_t largestChunk_ = 0;
    bool priming_ = true;
    std::uint64_t underruns_ = 0;
    std::uint64_t dropped_ = 0;
};

} // namespace orvane
