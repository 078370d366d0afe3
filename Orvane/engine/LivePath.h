#pragma once
// The live sources on the render side: the microphone (input ring, micEQ, the tap after it,
// micNotches, micGate) and the phone stream (streamPlayer's queue, phoneNotches), mixed into
// the program in front of the master chain. It outlives render graphs: every graph the
// Renderer installs points at the same one.
//
// Threads: the capture thread writes the microphone ring; the main thread writes the phone
// queue, the gate and the filters; the render thread (mix) reads all of them and writes the
// microphone tap ring, which the tap thread reads. Rings and atomics only: mix never
// allocates, locks or logs. Filters come in whole through a pending slot and go back to the
// main thread through a retire ring (collect).

#include "Orvane/engine/SpscRing.h"
#include "Orvane/engine/WakeThread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orvane {

class EQFilter;

class LivePath {
public:
    // Microphone input waiting for the render thread: about 340 ms at 48 kHz.
    static constexpr std::size_t kMicCapacity = 1 << 14;
    // Past this many waiting input frames the render thread drops the oldest down to
    // kMicKeepFrames, so the microphone's delay never builds up.
    static constexpr std::size_t kMicMaxLagFrames = 4096;
    static constexpr std::size_t kMicKeepFrames = 1024;
    // The microphone after micEQ, for the tap thread: four 4096-frame tap buffers.
    static constexpr std::size_t kTapCapacity = 1 << 14;
    // Phone audio, already at 48 kHz, in chunks of up to kChunkFrames.
    static constexpr std::uint32_t kChunkFrames = 512;
    static constexpr std::size_t kPhoneChunks = 128;
    // At most this much phone audio waits (0.5 s at 48 kHz); older audio is dropped.
    static constexpr std::int64_t kPhoneMaxQueued = 24000;

    struct PhoneChunk {
        std::uint32_t generation = 0;
        std::uint32_t count = 0;
        float samples[kChunkFrames];
    };

    enum class Filter : std::uint8_t { micEQ, micNotches, phoneNotches };

    LivePath();
    ~LivePath();
    LivePath(const LivePath&) = delete;
    LivePath& operator=(const LivePath&) = delete;

    // --- capture thread -----------------------------------------------------------------
    // Channel 0 of the captured frames into the microphone ring (what fits).
    void capture(const float* samples, std::uint32_t frames);

    // --- main thread --------------------------------------------------------------------
    // Whether the microphone input runs; off: the render thread drops what waits.
    void setMicEnabled(bool enabled) { micEnabled_.store(enabled, std::memory_order_release); }
    void setGate(float volume) { gate_.store(volume, std::memory_order_release); }
    float gate() const { return gate_.load(std::memory_order_acquire); }
    // Hands a mono 48 kHz filter over; a filter still pending is replaced and freed here.
    void setFilter(Filter which, std::unique_ptr<EQFilter> filter);
    // A new phone stream: what was queued for an earlier one is dropped, and the player stops.
    void resetPhone();
    void setPhonePlaying(bool playing) { phonePlaying_.store(playing, std::memory_order_release); }
    bool phonePlaying() const { return phonePlaying_.load(std::memory_order_acquire); }
    // Queues phone samples (48 kHz mono). False when the queue had no room for all of them.
    bool queuePhone(std::span<const float> samples);
    // Phone frames waiting to be played (exact only on the render side, close elsewhere).
    std::int64_t phoneQueued() const;
    // Frees the filters the render thread let go of.
    void collect();

    // --- render thread: no allocation, no locks, no logging --------------------------------
    // Adds the gated microphone and the phone to the program's two channels.
    void mix(float* left, float* right, std::uint32_t frames);

    // --- tap thread ---------------------------------------------------------------------
    SpscRing<float>& tapRing() { return tap_; }
    // Woken once a whole tap buffer (kTapWakeFrames) waits; set while no stream runs.
    static constexpr std::size_t kTapWakeFrames = 4096;
    void setTapWake(WakeThread* wake) { tapWake_ = wake; }

private:
    void takePending();
    // Runs the current filter of a slot; a filter just replaced still runs beside it for this
    // call and is crossfaded out, so a new setting does not click.
    void runFilter(Filter which, float* samples, std::uint32_t frames);
    void mixMic(float* left, float* right, std::uint32_t frames);
    void mixPhone(float* left, float* right, std::uint32_t frames);

    SpscRing<float> mic_;
    SpscRing<float> tap_;
    SpscRing<PhoneChunk> phone_;
    SpscRing<EQFilter*> retired_;
    std::atomic<EQFilter*> pending_[3] = {nullptr, nullptr, nullptr};
    EQFilter* current_[3] = {nullptr, nullptr, nullptr}; // render side
    EQFilter* fading_[3] = {nullptr, nullptr, nullptr};  // render side: replaced, fading out
    std::atomic<bool> micEnabled_{false};
    std::atomic<float> gate_{0};
    bool primed_ = false; // render side: enough input waits to play without gaps
    float gateNow_ = 0;   // render side: the gate ramps to its target over a block
    std::atomic<bool> phonePlaying_{false};
    std::atomic<std::uint32_t> phoneGeneration_{0};
    std::atomic<std::int64_t> phoneWritten_{0}; // main side count of samples queued
    std::atomic<std::int64_t> phoneRead_{0};    // render side count of samples played or dropped
    PhoneChunk playing_{};                      // render side: the chunk being played
    std::uint32_t playingAt_ = 0;
    std::vector<float> scratch_; // render side, kChunkFrames * 3
    WakeThread* tapWake_ = nullptr;
};

} // namespace orvane
