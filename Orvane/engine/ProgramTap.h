#pragma once
// Reads the program tap ring in 1024-frame buffers and runs the meter on each (and hands each
// to the monitor sink, when one is set). `pump` does one round; `startThread` runs rounds on a
// thread of its own, woken by the ring's writer, until stopped. The meter's publications go to
// `publish`, called on the reading thread.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/engine/MeterTap.h"

#include "Orvane/engine/WakeThread.h"

#include <atomic>
#include <functional>
#include <vector>

namespace orvane {

class MonitorSink;
template <class T> class SpscRing;

class ProgramTap {
public:
    static constexpr std::uint32_t kBufferFrames = 1024;

    ProgramTap(SpscRing<float>& ring, const Clock& clock, std::function<void(MeterTap::Level)> publish);
    ~ProgramTap();

    // Given every tap buffer after the meter, on the reading thread (set before it runs).
    std::function<void(const AudioBuffer&)> onBuffer;

    // Every whole buffer waiting in the ring.
    void pump();
    void startThread();
    void stopThread();
    // Wakes the reading thread (the ring's writer calls it when a buffer waits).
    WakeThread* waker() { return &thread_; }
    // Set before the thread starts.
    void setMonitor(MonitorSink* sink) { monitor_ = sink; }

private:
    SpscRing<float>& ring_;
    MeterTap meter_;
    std::function<void(MeterTap::Level)> publish_;
    MonitorSink* monitor_ = nullptr;
    AudioBuffer buffer_;
    std::vector<float> interleaved_;
    WakeThread thread_;
};

} // namespace orvane
