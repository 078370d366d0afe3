#pragma once
// Feeds the two feedback-margin estimators (the computer microphone's and the phone's) and runs
// all their work on a worker thread of its own, in call order: a serial queue. Feeds may come
// from any thread (the program tap's, the microphone tap's, the main thread); each copies what
// it needs and returns at once. Estimates come back on the main thread through the
// MainExecutor: a short repeating main-thread task hands over finished results while an
// estimate is out, and stops when none is.

#include "Orvane/audio/LoopEstimator.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/MainExecutor.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace orvane {

class AudioBuffer;

class LoopFeed {
public:
    using Result = std::optional<std::pair<double, std::vector<LoopEstimator::Band>>>;
    using Correction = std::function<double(double)>;
    using Completion = std::function<void(Result mic, Result phone)>;

    // A stream that pauses longer than this is re-aligned before its next samples.
    static constexpr double kRealignSeconds = 0.3;

    LoopFeed(const Clock& clock, MainExecutor& executor);
    ~LoopFeed();
    LoopFeed(const LoopFeed&) = delete;
    LoopFeed& operator=(const LoopFeed&) = delete;

    // Any thread (the time of a feed is read on the calling thread).
    void feedReference(const AudioBuffer& buffer);
    void feedMic(const AudioBuffer& buffer, bool probe);
    void feedPhone(std::vector<float> samples, bool probe);
    // Main thread: runs both estimators, then `done` on the main thread with both results.
    void estimate(Correction mic, Correction phone, Completion done);

    // Waits until every queued job has run (tests and shutdown).
    void flush();
    // Main thread: hands over finished results now (the repeating task does this too while an
    // estimate is out).
    void deliver();

    // Worker only (tests after flush): the estimators.
    LoopEstimator& micEstimator() { return mic_; }
    LoopEstimator& phoneEstimator() { return phone_; }

private:
    void enqueue(std::function<void()> job);
    void run(std::stop_token stop);
    void feed(LoopEstimator& estimator, std::optional<TimePoint>& last, TimePoint now, std::vector<float> samples,
              bool probe);

    const Clock& clock_;
    MainExecutor& executor_;
    static constexpr Milliseconds kDeliveryPeriod{10};
    TaskId deliveryTask_ = 0;
    int awaiting_ = 0; // main thread: estimates asked for and not yet handed over
    LoopEstimator mic_;
    LoopEstimator phone_;
    std::optional<TimePoint> lastMic_, lastPhone_; // worker only; none: the distant past

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    std::vector<std::function<void()>> finished_; // for the main thread
    std::jthread worker_;
};

} // namespace orvane
