/*
 * Serialises the work of two loop estimators on one worker thread. Callers queue jobs under
 * mutex_, run takes them in order, and finished estimates wait in finished_ until deliver runs
 * their completions on the main thread. The estimators and the last-feed times are used inside
 * jobs, so they need no lock.
 */
#include "Orvane/engine/LoopFeed.h"

#include "Orvane/audio/AudioBuffer.h"

#include <algorithm>
#include <chrono>

namespace orvane {

LoopFeed::LoopFeed(const Clock& clock, MainExecutor& executor)
    : clock_(clock), executor_(executor), mic_(24000, 0.45, 3), phone_(24000, 0.45, 1.5)
{
    worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

// Cancelling delivery first drops results not yet handed over. Jobs still queued at the stop run
// before the join, because the wait returns true while jobs_ is not empty.
LoopFeed::~LoopFeed()
{
    executor_.cancel(deliveryTask_);
    worker_.request_stop();
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void LoopFeed::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void LoopFeed::run(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); }))
            return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // Jobs run unlocked, since an estimate job takes mutex_ itself; busy_ lets flush see the
        // job already off the queue.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

void LoopFeed::flush()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void LoopFeed::deliver()
{
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(finished_);
    }
    // The count and the task are settled before the completions run, so a completion that calls
    // estimate starts a fresh task.
    awaiting_ -= std::min<int>(awaiting_, int(ready.size()));
    if (awaiting_ == 0 && deliveryTask_ != 0) {
        executor_.cancel(deliveryTask_);
        deliveryTask_ = 0;
    }
    for (auto& task : ready)
        task();
}

void LoopFeed::feedReference(const AudioBuffer& buffer)
{
    auto samples = loopMonoSamples(buffer);
    if (!samples || samples->empty())
        return;
    enqueue([this, samples = std::move(*samples)] {
        mic_.appendReference(samples);
        phone_.appendReference(samples);
    });
}

void LoopFeed::feed(LoopEstimator& estimator, std::optional<TimePoint>& last, TimePoint now, std::vector<float> samples,
                    bool probe)
{
    // Times were read when the samples were fed, so a backlog on the worker does not count as a
    // pause; the first feed always aligns.
    if (!last || std::chrono::duration<double>(now - *last).count() > kRealignSeconds)
        estimator.align();
    last = now;
    estimator.appendMic(samples, probe);
}

void LoopFeed::feedMic(const AudioBuffer& buffer, bool probe)
{
    auto samples = loopMonoSamples(buffer);
    if (!samples)
        return;
    enqueue([this, now = clock_.now(), samples = std::move(*samples), probe]() mutable {
        feed(mic_, lastMic_, now, std::move(samples), probe);
    });
}

void LoopFeed::feedPhone(std::vector<float> samples, bool probe)
{
    enqueue([this, now = clock_.now(), samples = std::move(samples), probe]() mutable {
        feed(phone_, lastPhone_, now, std::move(samples), probe);
    });
}

void LoopFeed::estimate(Correction mic, Correction phone, Completion done)
{
    // The hand-over task runs only while an estimate is out.
    ++awaiting_;
    if (deliveryTask_ == 0)
        deliveryTask_ = executor_.repeating(kDeliveryPeriod, [this] { deliver(); });
    // The corrections go to the estimators on the worker; only done runs on the main thread.
    enqueue([this, mic = std::move(mic), phone = std::move(phone), done = std::move(done)] {
        mic_.process();
        phone_.process();
        Result micResult = mic_.bands(mic);
        Result phoneResult = phone_.bands(phone);
        std::lock_guard lock(mutex_);
        finished_.push_back([done, micResult = std::move(micResult), phoneResult = std::move(phoneResult)] {
            if (done)
                done(micResult, phoneResult);
        });
    });
}

} // namespace orvane
