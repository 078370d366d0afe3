#pragma once
// The microphone's input tap, after micEQ and before the notches: reads the live path's tap
// ring in 4096-frame buffers and, for each, feeds the loop estimator (as probe audio while the
// gate is shut), runs the howl detector, and four times a second measures the level and the
// ringing frequency. `pump` does one round; `startThread` runs rounds on the tap thread, woken
// by the ring's writer, until stopped. The handlers are called on the thread that pumps; the
// engine's hop to the main thread.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/HowlDetector.h"
#include "Orvane/base/Clock.h"
#include "Orvane/engine/WakeThread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

class LoopFeed;
template <class T> class SpscRing;

class MicTap {
public:
    static constexpr std::uint32_t kBufferFrames = 4096;
    static constexpr double kLevelEverySeconds = 0.25;

    MicTap(SpscRing<float>& ring, const Clock& clock);
    ~MicTap();

    // Set before the tap runs.
    std::function<void(float levelDB, std::optional<double> ringingHz)> onLevel;
    std::function<void(std::vector<HowlDetector::Howl>)> onHowl;
    std::atomic<bool> gateOpen{false};
    LoopFeed* loopFeed = nullptr;

    // One tap buffer and its time.
    void process(const AudioBuffer& buffer, TimePoint now);
    // Every whole buffer waiting in the ring.
    void pump();
    void startThread();
    void stopThread();
    // Wakes the reading thread (the ring's writer calls it when a buffer waits).
    WakeThread* waker() { return &thread_; }

private:
    SpscRing<float>& ring_;
    const Clock& clock_;
    std::optional<TimePoint> last_;
    std::unique_ptr<HowlDetector> howl_;
    double howlRate_ = 0;
    AudioBuffer buffer_;
    WakeThread thread_;
};

} // namespace orvane
